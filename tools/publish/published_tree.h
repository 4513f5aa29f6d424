// The published tree an HTTP server serves as it is: every name below the
// base URL, in lower case, because the launcher lower-cases whole URLs.
//
//   xclient_unpack\bin\launchercfg\newupdatecfg[_n].xml   numbered configurations
//   xclient_unpack\bin\launchercfg\clientfilelist[_n].xml, launcherfilelist[_n].xml
//   xclient_unpack\bin\launchercfg\releasestatement[_n].txt  signed statements, when signed
//   xclient_unpack\bin\launchercfg\deltaindex_n.xml          the delta index, with --deltas
//   xclient_unpack\deltas\<md5>\<base md5>.zst                 its deltas
//   xclient_unpack\bin\config\serverlist.ini
//   xclient_unpack\<download name without "#">             client update files
//   xclient_unpack\<folder>\<md5>, xclient_unpack\<path>.gz launcher update files
#pragma once

#include <set>
#include <string>
#include <vector>

#include "launcher/update/file_entry.h"

namespace published {

inline constexpr char kTreeName[] = "xclient_unpack";
// Below kTreeName.
inline constexpr char kConfigDir[] = "bin\\launchercfg\\";
inline constexpr char kServerListPath[] = "bin\\config\\serverlist.ini";
inline constexpr char kUpdateCfgStem[] = "newupdatecfg";
inline constexpr char kClientListStem[] = "clientfilelist";
inline constexpr char kLauncherListStem[] = "launcherfilelist";
// The delta index of a number, with --deltas.
inline constexpr char kDeltaIndexStem[] = "deltaindex";

inline constexpr char kStatementStem[] = "releasestatement";
// "newupdatecfg.xml" for 0, "newupdatecfg_7.xml" for 7.
std::string NumberedName(const std::string& stem, int number);
// The signed release statement of a number: "releasestatement_7.txt".
std::string StatementName(int number);

// Below kTreeName. A client file's update file lies under its download name;
// the loose mark "#" belongs to the list, not to the path (a "#" would end
// the path of a URL), so it is the place the downloader leaves the file.
std::string ClientFilePath(const std::string& listName);
// A launcher file's two names: its folder + the MD5 text, and its path + ".gz".
std::string LauncherMd5Path(const std::string& relative, const std::string& md5);
std::string LauncherGzPath(const std::string& relative);

// What a tree published before holds that the next one builds on.
struct PreviousTree {
  bool present = false;
  std::set<int> numbers;  // numbers of the configurations present
  int highest = -1;
  std::string clientVersion;  // of the highest configuration
  FileEntryMap clientList;    // its lists
  FileEntryMap launcherList;
  bool hasServerList = false;
  int serverListVersion = 0;
  // Names in kConfigDir the next tree keeps: every numbered configuration,
  // list and twin.
  std::vector<std::string> keptNames;
};

// `root` holds kTreeName. A root without it is no tree (present false, true
// returned); a tree without any configuration, or whose highest
// configuration or lists cannot be read, is an error.
bool ReadPreviousTree(const std::string& root, PreviousTree& tree, std::string& error);

}  // namespace published
