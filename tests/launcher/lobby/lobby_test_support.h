// What the lobby tests share: the process's launcher log pinned to one file
// (each test reads the lines it caused), the silent server's concurrency
// count, and a layout whose every lobby source is on one server.
#pragma once

#include <unistd.h>

#include <string>

#include "common/launcher_log.h"
#include "launcher/app/layout_values.h"
#include "tests/support/temp_dir.h"

namespace lobby_test {

// The launcher log's file. The first call, before any line is written,
// opens the process's log in a folder of its own.
inline const std::string& LauncherLogFile() {
  static testing_support::TempDir dir;
  static const std::string path = [] {
    char previous[4096] = {};
    if (!getcwd(previous, sizeof previous)) previous[0] = '\0';
    if (chdir(dir.path().c_str()) != 0) return std::string();
    LauncherLog("lobby tests");
    if (previous[0] && chdir(previous) != 0) return std::string();
    return dir / "log/launcher.l";
  }();
  return path;
}

// The log from `offset` on (offset: the log's size before the test acted).
inline std::string LogSince(size_t offset) {
  const std::string log = testing_support::ReadFile(LauncherLogFile());
  return offset < log.size() ? log.substr(offset) : std::string();
}

inline size_t LogSize() { return testing_support::ReadFile(LauncherLogFile()).size(); }

inline size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Every lobby source of `values` at base + a path of its own ("/lobby/...").
template <typename UrlOf>
void PointEverySourceAt(LayoutValues& v, UrlOf url) {
  v.bulletinUrl = url("/lobby/bulletin.txt");
  v.lobbyIniUrl = url("/lobby/lobby.ini");
  for (size_t n = 0; n < v.lobbyPictureUrls.size(); ++n)
    v.lobbyPictureUrls[n] = url("/lobby/lobbypic" + std::to_string(n));
  for (size_t n = 0; n < v.lobbyActivityUrls.size(); ++n)
    v.lobbyActivityUrls[n] = url("/lobby/lobby" + std::to_string(n));
  v.shopRecIniUrl = url("/lobby/shop.ini");
  for (size_t n = 0; n < v.shopRecPictureUrls.size(); ++n)
    v.shopRecPictureUrls[n] = url("/lobby/shoppic" + std::to_string(n));
  v.activityIniUrl = url("/lobby/activity.ini");
  for (size_t n = 0; n < v.activityUrls.size(); ++n)
    v.activityUrls[n] = url("/lobby/activity_" + std::to_string(n));
}

}  // namespace lobby_test
