/*
 * Plans the clean-up of "PatchTemp" by walking it recursively against the set of paths that belong
 * to an unfinished download, then applies the plan. UnfinishedDownload holds the download list
 * against the installed client list. Walk sorts each entry into deleted, kept, links or folders,
 * and files that are always kept go in none of them. ApplyLeftoverCleanup deletes the files, then
 * the links, and then tries to remove the folders in the order Walk listed them.
 */
#include "launcher/update/patch_temp_leftovers.h"

#include <set>

#include "common/tstring.h"
#include "launcher/update/fetcher_contract.h"
#include "launcher/update/file_list_name.h"
#include "launcher/update/file_list_reader.h"
#include "launcher/update/update_paths.h"
#include "platform/fs.h"

namespace fs = platform::fs;

namespace {

constexpr char kPartSuffix[] = ".part";
// These marks are matched anywhere in the full path, so a mark in a folder's name counts too. A
// ".gz" anywhere overrides them: "a.log.gz" is deleted.
constexpr const char* kAlwaysKeptMarks[] = {".err", ".log", update_paths::kKeptIncCfgName};
constexpr char kNeverKeptMark[] = ".gz";

std::string Lower(std::string text) {
  _tstringA lower(text);
  lower.MakeLower();
  return std::string(lower);
}

// The clean-up's own rule, on the whole path.
bool AlwaysKept(const std::string& path) {
  if (path.find(kNeverKeptMark) != std::string::npos) return false;
  for (const char* mark : kAlwaysKeptMarks)
    if (path.find(mark) != std::string::npos) return true;
  return false;
}

// The MD5 is compared as the update's comparison does, byte for byte.
// Lower-cased paths of the unfinished download's files; empty when every
// listed file is installed (or there is no list).
std::set<std::string> UnfinishedDownload(const std::string& launcherFolder) {
  std::set<std::string> kept;
  const std::string patchTemp = launcherFolder + update_paths::kPatchTempDir;
  FileEntryList listed;
  // Without a readable download list the set stays empty, and only AlwaysKept keeps files.
  if (!ReadDownloadList(patchTemp + update_paths::kDownloadListName, nullptr, &listed)) return kept;
  FileEntryMap installed;
  ReadFileListMap(launcherFolder + update_paths::kLauncherCfgDir + update_paths::kClientFileListName,
                  installed);
  for (const FileEntry& entry : listed) {
    // The download name is turned back into its list name and lower-cased to find the installed
    // record.
    const auto record = installed.find(Lower(ListNameFromDownloadName(entry.name)));
    // An entry without an MD5 never counts as installed.
    if (record != installed.end() && !entry.md5.empty() &&
        std::string(record->second.md5) == std::string(entry.md5))
      continue;
    // Each unfinished entry keeps three paths: the whole file, the same path plus ".part", and the
    // path plus the delta part suffix.
    const std::string file = Lower(launcherFolder + fetcher::FetchedFilePath(entry.name));
    kept.insert(file);
    kept.insert(file + kPartSuffix);
    kept.insert(file + fetcher::kDeltaPartSuffix);
  }
  // The download list itself is kept only when it still names something to resume.
  if (!kept.empty()) kept.insert(Lower(patchTemp + update_paths::kDownloadListName));
  return kept;
}

void Walk(const std::string& folder, const std::set<std::string>& unfinished, LeftoverPlan& plan) {
  std::vector<fs::DirEntry> entries;
  fs::ListDir(folder, entries);
  for (const fs::DirEntry& entry : entries) {
    const std::string path = folder + entry.name;
    // A link goes itself, never what it names: that may lie outside.
    if (entry.isLink) {
      // A link whose path holds an always-kept mark is left alone.
      if (!AlwaysKept(path)) plan.links.push_back(path);
      continue;
    }
    if (entry.isDirectory) {
      // The folder is recorded after its contents, so deeper folders come before their parents,
      // which RemoveDir needs.
      Walk(path + "\\", unfinished, plan);
      plan.folders.push_back(path);
    } else if (unfinished.count(Lower(path)) != 0) {
      plan.kept.push_back(path);
    } else if (!AlwaysKept(path)) {
      plan.deleted.push_back(path);
    }
  }
}

}  // namespace

LeftoverPlan PlanLeftoverCleanup(const std::string& launcherFolder) {
  LeftoverPlan plan;
  Walk(launcherFolder + update_paths::kPatchTempDir, UnfinishedDownload(launcherFolder), plan);
  return plan;
}

size_t ApplyLeftoverCleanup(const LeftoverPlan& plan) {
  size_t failed = 0;
  for (const std::string& path : plan.deleted) {
    // A read-only attribute is cleared first, or the delete would fail.
    if (fs::IsReadOnly(path)) fs::SetNormal(path);
    if (!fs::DeleteFile(path)) ++failed;
  }
  for (const std::string& path : plan.links)
    if (!fs::DeleteFile(path)) ++failed;
  // Fails, as wanted, for folders that still hold kept files.
  for (const std::string& folder : plan.folders) fs::RemoveDir(folder);
  return failed;
}
