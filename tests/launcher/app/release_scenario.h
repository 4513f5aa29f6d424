// A whole update as a studio ships it and a player meets it: releases of the
// sample game made and published with publish-release, served by a real
// nginx, and a game folder brought up to date by the real launcher and the
// real downloader program. The checks read the game folder with readers of
// their own and compare it, file by file and pack entry by entry, with the
// release and with what was published.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/text.h"
#include "tests/launcher/app/app_test_env.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

namespace release_e2e {

// The two releases the scenarios publish, and helpers their checks share.
inline constexpr char kVersionA[] = "2026.12.01.1";
inline constexpr char kVersionB[] = "2026.12.02.1";
inline constexpr size_t kNpos = std::string::npos;
inline std::string Utf8(const std::string& gbk) { return platform::text::AnsiToUtf8(gbk); }
// How often `part` occurs in `text`, overlaps counted.
inline size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != kNpos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Polls `done` every millisecond until it holds; false after `timeoutMs`.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 60000);

// One "File" element of a file list.
struct ListedFile {
  std::string md5;
  uint32_t size = 0;
  bool operator==(const ListedFile& o) const { return md5 == o.md5 && size == o.size; }
};
// Keyed by the list's "FileName" (GBK).
using FileList = std::map<std::string, ListedFile>;

// The entries of a list file; empty when it holds none or cannot be read.
FileList ReadFileList(const std::string& nativePath);
// The entries of the game folder's packs, inflated, keyed by entry name;
// an entry that does not inflate, or is in two packs, fails the test.
FileList ReadPackEntries(const std::string& bin);

struct ReleasePlan {
  char name = 'A';  // 'B' changes most files, adds one and ships a changed launcher
  std::string version;
  int inner = 1;
  size_t mapSize = 1 << 20;  // "data/maps/world.map", incompressible
  int packFiles = 0;         // more pack files, "data/many/NNNN.bin", for installs that take a while
  int looseFiles = 0;        // more loose files, "Bin/many/NNNN.txt", for moves that take a while
};

// The programs a scenario ships and runs: this build's own, or the Windows
// build's, which run under Wine while the servers and release tools stay here.
struct ProgramSet {
  std::string bin;     // the folder they were built into
  std::string game;    // the sample game's file there, shipped as "Game.exe"
  std::string runner;  // what starts a program ("" starts it directly)
  bool windows = false;
};
ProgramSet ThisBuildPrograms();
// Only in a tree configured with the Windows build's program folder.
ProgramSet WindowsPrograms();

class ReleaseScenario : public ::testing::Test {
 protected:
  // `serverBlock` goes into nginx's server block (e.g. a slow location).
  explicit ReleaseScenario(const std::string& serverBlock = "", ProgramSet programs = ThisBuildPrograms());
  ~ReleaseScenario() override;

  // Writes the release folder of `plan` and returns its path.
  std::string MakeRelease(const ReleasePlan& plan);
  // Runs publish-release on a release into the server's document root;
  // `options` (shell words) go before the folders.
  void Publish(const std::string& release, const std::string& options = "");
  // A new game folder: the launcher, the downloader program, the layout and
  // the update configuration at client version "0"; nothing installed yet.
  // `withMainPack`: an empty "Data.vsk" as a client ships it (the launcher
  // never creates one, and the pack organiser needs it).
  void NewGameFolder(bool withMainPack = false);

  // The layout's lobby sources point at the test's server, which holds the
  // bulletin (a missing one is a box waiting for the player).
  void ServeLobby();
  // Writes the sample skin's pictures into a launcher folder: releases ship
  // the skin, and a new game folder has it before any update.
  void PaintSkin(const std::string& bin);

  // The game folder's layout names a full client package at `url`.
  void NameFullPackage(const std::string& url);

  // Starts the launcher in the game folder, as a player does; `arguments`
  // are shell words (a package opened from the shell is its path).
  void StartLauncher(const std::string& arguments = "");
  // Waits until the launcher, any copy it restarted and the downloader
  // program have ended (at most 90 s); false when one is still running (then
  // it is killed).
  bool WaitLaunchersGone();
  // Starts the launcher and waits for it and its restarted copies.
  bool RunLauncher(const std::string& arguments = "");
  // The same for a shell command that starts it another way (as the desktop
  // does), run from the test's folder.
  bool RunShellCommand(const std::string& command);
  // Waits for a text (UTF-8) in the launcher log.
  bool WaitForLauncherLog(const std::string& utf8, int timeoutMs = 60000);
  // Ends a launcher whose window stays open, as the close button does.
  void CloseLauncherWindow();
  // Kills (SIGKILL) every launcher, restarted copy and downloader program of
  // the game folder, as a crash or a power cut would end them.
  void KillUpdaters();
  // Posts a message to the launcher's window, as its own buttons do.
  void PostToLauncherWindow(uint32_t message, uintptr_t wParam = 0);
  // The new game folder's lines, in both sections, become these servers.
  void ListServers(const std::vector<std::string>& telecom, const std::vector<std::string>& netcom);
  // The running launchers of the game folder (restarted copies too), not
  // the downloader program.
  std::vector<int> LauncherProcesses() const;
  // Sends `signal` to every running launcher; false when none runs.
  bool SignalLaunchers(int signal) const;

  // Every check that the game folder holds published number `number` of
  // `release`, as installed by the launcher.
  void ExpectInstalled(const std::string& release, int number);
  // What a player's game folder holds, for comparing two folders: each file
  // (relative path) with its MD5, the packs by their entries ("pack:" name)
  // instead of their bytes; logs, "PatchTemp" and the usage reports left out.
  std::map<std::string, std::string> GameFolderContents(const std::string& game) const;

  // The installed configuration's client version; empty when unreadable.
  std::string InstalledVersion() const;

  std::string Bin() const { return dir_ / "Game/Bin"; }
  std::string Published(const std::string& relative) const {
    return server_.DocRoot() + "/xclient_unpack/" + relative;
  }
  std::string LauncherLog() const;
  // The usage report lines "tally.dll" received.
  std::string Tally() const;
  // Every update module log in PatchTemp, joined (UTF-8).
  std::string ModuleLogs() const;
  // The sample game's output of its last start; empty when it did not start.
  std::string GameOutput() const;
  // The same, waiting up to 10 s for the game to write it.
  std::string WaitGameOutput() const;
  void ForgetGameOutput() const;

  const ProgramSet programs_;
  app_test::IsolatedUserFolders folders_;
  testing_support::TempDir dir_;
  testing_support::NginxServer server_;

 private:
  platform::Process launcher_;
};

}  // namespace release_e2e
