#include "launcher/update/file_list_compare.h"

#include <algorithm>
#include <utility>

#include "launcher/update/file_list_name.h"

FileEntryList ChangedEntries(FileEntryList published, const FileEntryMap& installed) {
  auto unchanged = [&installed](const FileEntry& entry) {
    auto it = installed.find(entry.name);
    return it != installed.end() && it->second.md5 == entry.md5;
  };
  published.erase(std::remove_if(published.begin(), published.end(), unchanged), published.end());
  return published;
}

FileEntryList DownloadEntries(FileEntryList changed) {
  for (FileEntry& entry : changed) entry.name = DownloadName(entry.name);
  return changed;
}

uint64_t TotalSize(const FileEntryList& entries) {
  uint64_t total = 0;
  for (const FileEntry& entry : entries) total += entry.size;
  return total;
}
