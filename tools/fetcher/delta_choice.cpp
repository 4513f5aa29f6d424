#include "tools/fetcher/delta_choice.h"

#include "common/tstring.h"
#include "launcher/update/fetcher_contract.h"
#include "launcher/update/file_list_name.h"
#include "launcher/update/file_list_reader.h"
#include "launcher/update/installed_content.h"
#include "launcher/update/update_paths.h"
#include "platform/fs.h"
#include "tools/fetcher/fetcher_log.h"

namespace {

// The index's path below the release ("deltas/<md5>/<base>.zst") as a
// download name, so that it gets the same URL rules as the files.
std::string AsDownloadName(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

}  // namespace

std::vector<std::optional<DeltaSource>> ChooseDeltas(const FetchList& list, const delta_index::Index& index,
                                                     const FileEntryMap& installed) {
  std::vector<std::optional<DeltaSource>> choices(list.items.size());
  for (size_t i = 0; i < list.items.size(); ++i) {
    const FetchItem& item = list.items[i];
    // GBK-aware: a trail byte in the ASCII capitals' range stays as it is.
    _tstringA listName = ListNameFromDownloadName(item.downloadName);
    listName.MakeLower();
    const auto record = installed.find(listName);
    if (record == installed.end()) continue;
    // The index reader keeps only deltas smaller than their content and
    // within the memory bound.
    const delta_index::Entry* entry =
        delta_index::Find(index, item.md5, item.size, record->second.md5, record->second.size);
    if (!entry) continue;
    choices[i] = DeltaSource{record->first, *entry, FileUrl(list.baseUrl, AsDownloadName(entry->name)),
                             item.target + fetcher::kDeltaPartSuffix};
  }
  return choices;
}

std::vector<std::optional<DeltaSource>> ChooseDeltasFromFiles(const FetchList& list,
                                                              const std::string& launcherFolder) {
  const std::string indexPath = launcherFolder + fetcher::kDeltaIndexPath;
  if (!platform::fs::IsFile(indexPath)) return {};
  std::string text;
  delta_index::Index index;
  if (!platform::fs::ReadWholeFile(indexPath, text, delta_index::kMaxBytes) ||
      !delta_index::Parse(text, index)) {
    FetcherLog("the delta index cannot be read; every file comes whole");
    return {};
  }
  FileEntryMap installed;
  if (!ReadFileListMap(launcherFolder + update_paths::kLauncherCfgDir + update_paths::kClientFileListName,
                       installed)) {
    FetcherLog("the installed client list cannot be read; every file comes whole");
    return {};
  }
  std::vector<std::optional<DeltaSource>> choices = ChooseDeltas(list, index, installed);
  // What is plainly not there is known without reading it: no delta is
  // fetched for it only to be thrown away.
  InstalledContentReader reader(launcherFolder);
  size_t chosen = 0;
  for (size_t i = 0; i < choices.size(); ++i) {
    if (!choices[i]) continue;
    const InstalledRead probe = reader.Probe(choices[i]->listName, choices[i]->entry.baseSize);
    if (probe != InstalledRead::kOk) {
      FetcherLog("\"%s\": no delta (its base is %s); fetching the whole file",
                 list.items[i].downloadName.c_str(), Describe(probe));
      choices[i].reset();
      continue;
    }
    ++chosen;
  }
  FetcherLog(
      "delta index: %zu contents, %zu entries dropped; %zu of %zu files have a delta from what is installed",
      index.byTarget.size(), index.dropped, chosen, list.items.size());
  return choices;
}
