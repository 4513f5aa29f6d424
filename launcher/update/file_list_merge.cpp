/*
 * Folds finished downloads into the client map and selected launcher changes into the launcher
 * map, then rewrites each whole map to its list file. The caller's map is changed before the save,
 * so it stays merged even when the save fails.
 */
#include "launcher/update/file_list_merge.h"

#include "launcher/update/file_list_name.h"
#include "launcher/update/file_list_writer.h"
#include "launcher/update/update_paths.h"

size_t SetAsideEntries(FileEntryMap& clientMap) {
  // Keys sharing a prefix sit together in byte order.
  const _tstringA prefix = update_paths::kSetAsidePrefix;
  // lower_bound lands on the first key not below the prefix, and the loop stops at the first key
  // not starting with it. So exactly the prefixed run is erased and counted.
  auto first = clientMap.lower_bound(prefix);
  auto last = first;
  size_t count = 0;
  while (last != clientMap.end() && last->first.compare(0, prefix.size(), prefix) == 0) ++last, ++count;
  clientMap.erase(first, last);
  return count;
}

void MergeDownloadedEntries(const FileEntryList& downloaded, FileEntryMap& clientMap) {
  for (const FileEntry& entry : downloaded) {
    FileEntry stored = entry;
    // Keys must match names read from list files: for example "#bin\\b.dll.gz" is stored under
    // "#..\\bin\\b.dll".
    stored.name = ListNameFromDownloadName(entry.name);
    _tstringA key = stored.name;
    clientMap.insert_or_assign(std::move(key), std::move(stored));
  }
}

bool SaveTmpClientFileList(const FileEntryList& downloaded, FileEntryMap& clientMap,
                           const std::string& patchTempDir) {
  MergeDownloadedEntries(downloaded, clientMap);
  return SaveFileList(patchTempDir + update_paths::kTmpClientFileListName, clientMap);
}

void MergeLauncherEntries(const FileEntryList& changeList, FileEntryMap& launcherMap) {
  for (const FileEntry& entry : changeList)
    if (entry.selected) launcherMap.insert_or_assign(entry.name, entry);
}

bool SaveLauncherFileList(const FileEntryList& changeList, FileEntryMap& launcherMap,
                          const std::string& launcherFolder) {
  MergeLauncherEntries(changeList, launcherMap);
  return SaveFileList(launcherFolder + update_paths::kLauncherCfgDir + update_paths::kLauncherFileListName,
                      launcherMap);
}
