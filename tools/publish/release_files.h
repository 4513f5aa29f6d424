// The files of a client release (the game root holding "Bin") and the part
// each plays when it is published.
#pragma once

#include <string>
#include <vector>

enum class FileRole {
  kPack,      // outside "Bin": stored into the resource packs
  kLoose,     // under "Bin": written as a file ("#" names)
  kLauncher,  // the launcher's own files, updated before the client
};

struct ReleaseFile {
  std::string source;    // launcher path of the file in the release
  std::string relative;  // below the game root, lower case: "bin\\fetcher.exe"
  FileRole role = FileRole::kPack;
};

// "..\\data\\a.pak", "#..\\bin\\game.dll", "..\\bin\\launcher.exe".
std::string ListName(const ReleaseFile& file);

// The launcher files when none are named: the program, the downloader it
// starts before the client is updated, and its configuration folder.
std::vector<std::string> DefaultLauncherPatterns();

// A pattern is a path below the game root ("bin/launcher.exe") or a folder
// ending in a slash ("bin/launchercfg/"); either slash, any letter case.
// Null when acceptable, else why not: launcher files live under "Bin".
const char* WhyLauncherPatternRefused(const std::string& pattern);

// Files the engine owns or that are published in their own way: the update
// configuration, the lists, "PatchTemp", logs, the server list, the packs.
bool IsLeftOut(const std::string& relative);

// Walks the release and gives every file its role, in name order. False
// with the reason when the release cannot be read or holds a file that
// could not be installed from its published name (a name that differs from
// another only in letter case, that contains ".gz", that is too long for a
// pack entry, or that the launcher refuses).
bool ScanRelease(const std::string& releaseDir, const std::vector<std::string>& launcherPatterns,
                 std::vector<ReleaseFile>& files, std::string& error);
