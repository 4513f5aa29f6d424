/*
 * Reads back a tree published earlier and builds the names used inside one. NumberOf sorts a
 * configuration-folder name by stem, number and plain-versus-twin extension. ReadPreviousTree
 * lists that folder, keeps every matching name, and collects the numbers of plain configurations.
 * It then reads the highest configuration and its two lists, and the served server list's version
 * when that file exists. The name helpers give the numbered names and served paths that the
 * publisher writes.
 */
#include "tools/publish/published_tree.h"

#include <cctype>

#include "common/tstring.h"
#include "launcher/update/file_list_name.h"
#include "launcher/update/file_list_reader.h"
#include "launcher/update/update_cfg.h"
#include "launcher/update/update_paths.h"
#include "platform/fs.h"
#include "tools/publish/server_list_version.h"

namespace published {

namespace {

// "stem.xml", "stem_12.eml", "releasestatement_12.txt": the number (0
// without one), or -1 for any other name. `twin` tells the scrambled twin.
int NumberOf(const std::string& name, const std::string& stem, bool& twin) {
  // The name must start with the stem and leave at least four characters for the extension:
  // "newupdatecfg_12.xml" passes with stem "newupdatecfg".
  if (name.compare(0, stem.size(), stem) != 0 || name.size() < stem.size() + 4) return -1;
  const std::string extension = name.substr(name.size() - 4);
  const bool statement = stem == kStatementStem;
  // Statement names take only ".txt". The other stems take ".xml" or its ".eml" twin.
  if (statement ? extension != ".txt" : extension != ".xml" && extension != ".eml") return -1;
  twin = extension == ".eml";
  // `middle` is what lies between the stem and the extension, so "_12" in the example and empty
  // for "newupdatecfg.xml".
  const std::string middle = name.substr(stem.size(), name.size() - 4 - stem.size());
  if (middle.empty()) return 0;
  // An underscore and one to nine digits keep stoll in range. A name such as "clientfilelistx.xml"
  // fails here because its middle does not start with '_'.
  if (middle[0] != '_' || middle.size() < 2 || middle.size() > 10) return -1;
  for (size_t i = 1; i < middle.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(middle[i]))) return -1;
  }
  const long long number = std::stoll(middle.substr(1));
  return number > INT32_MAX ? -1 : static_cast<int>(number);
}

}  // namespace

std::string NumberedName(const std::string& stem, int number) {
  return number == 0 ? stem + ".xml" : stem + "_" + std::to_string(number) + ".xml";
}

std::string StatementName(int number) {
  return number == 0 ? std::string(kStatementStem) + ".txt"
                     : std::string(kStatementStem) + "_" + std::to_string(number) + ".txt";
}

std::string ClientFilePath(const std::string& listName) {
  std::string name = DownloadName(listName);
  // The loose mark is dropped only when it is the first character. A name without it is returned
  // as DownloadName gives it.
  if (!name.empty() && name[0] == update_paths::kLooseFileMark) name.erase(0, 1);
  return name;
}

std::string LauncherMd5Path(const std::string& relative, const std::string& md5) {
  const size_t slash = relative.rfind('\\');
  // Keeps the folder with its trailing backslash: "a\\b.dll" with an MD5 gives "a\\" followed by
  // the MD5. A name without a backslash gives the bare MD5.
  return (slash == std::string::npos ? std::string() : relative.substr(0, slash + 1)) + md5;
}

std::string LauncherGzPath(const std::string& relative) { return relative + ".gz"; }

bool ReadPreviousTree(const std::string& root, PreviousTree& tree, std::string& error) {
  tree = PreviousTree();
  const std::string base = root + "\\" + kTreeName + "\\";
  // Without the tree folder, the result is success with `present` false and everything else at its
  // defaults.
  if (!platform::fs::IsDirectory(base)) return true;
  tree.present = true;
  std::vector<platform::fs::DirEntry> entries;
  platform::fs::ListDir(base + kConfigDir, entries);
  for (const auto& entry : entries) {
    if (entry.isDirectory) continue;
    _tstringA name(entry.name);
    // Names are lower-cased before matching, so the lower-case stems match a name in any case on
    // disk.
    name.MakeLower();
    for (const char* stem : {kUpdateCfgStem, kClientListStem, kLauncherListStem, kStatementStem}) {
      bool twin = false;
      const int number = NumberOf(name, stem, twin);
      if (number < 0) continue;
      // Every matching name is kept, twins and statements included. Delta indexes use none of
      // these stems, so they are never kept.
      tree.keptNames.push_back(name);
      // Only plain configurations give numbers. Twins, lists and statements do not count.
      if (std::string(stem) == kUpdateCfgStem && !twin) tree.numbers.insert(number);
    }
  }
  if (tree.numbers.empty()) {
    error = base + kConfigDir + " holds no published configuration";
    return false;
  }
  // std::set is ordered, so rbegin is the largest number.
  tree.highest = *tree.numbers.rbegin();
  const std::string configDir = base + kConfigDir;
  const std::string cfg = configDir + NumberedName(kUpdateCfgStem, tree.highest);
  _tstringA client, inner;
  std::vector<_tstringA> netcom, telecom;
  // The client version comes from the InternetUpdate section of the highest configuration only.
  if (!ParseUpdateCfg(cfg, client, inner, netcom, telecom, kInternetUpdateSection)) {
    error = "cannot read the published configuration " + cfg;
    return false;
  }
  tree.clientVersion = client;
  for (auto [stem, list] : {std::make_pair(kClientListStem, &tree.clientList),
                            std::make_pair(kLauncherListStem, &tree.launcherList)}) {
    // Both lists are read at the same number as the highest configuration. A missing or unreadable
    // list fails the whole read.
    const std::string path = configDir + NumberedName(stem, tree.highest);
    if (!ReadFileListMap(path, *list)) {
      error = "cannot read the published list " + path;
      return false;
    }
  }
  const std::string serverList = base + kServerListPath;
  tree.hasServerList = platform::fs::IsFile(serverList);
  // The version is read only when the file is there; otherwise it stays 0.
  if (tree.hasServerList) tree.serverListVersion = ReadServerListVersion(serverList);
  return true;
}

}  // namespace published
