// What the sample game finds in its folder: the content of every entry of
// its resource packs, and the versions it was installed at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GameEntry {
  std::string pack;  // "Data.vsk" ...
  std::string name;  // "..\\data\\version.txt" (GBK)
  uint32_t size = 0;
  std::string md5;   // of the inflated content; empty when it does not inflate
  std::string text;  // the content, kept only for the version entry
};

struct GameContents {
  std::string version;        // the version entry's first line; empty when missing
  std::string clientVersion;  // from LauncherCfg\NewUpdateCfg.xml; empty when unreadable
  std::vector<GameEntry> entries;
  std::vector<std::string> problems;  // one line each (GBK)
};

// The pack entry whose first line is the game's version.
inline constexpr char kVersionEntry[] = "..\\data\\version.txt";

// Reads packs 0..3 of the working folder (a missing pack is skipped) and the
// installed configuration.
GameContents ReadGameContents();
