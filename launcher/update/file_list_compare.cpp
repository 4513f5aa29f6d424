/*
 * Filters a published file list down to the entries that need fetching: those whose name is
 * missing from the installed map or whose MD5 text differs there. It works either on a list
 * already built or straight from a list document. It then renames the survivors to their download
 * names and sums their sizes.
 */
#include "launcher/update/file_list_compare.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "launcher/update/file_list_name.h"

namespace {

bool IsUnchanged(const FileEntryMap& installed, const std::string& name, const std::string& md5) {
  auto it = installed.find(name);
  return it != installed.end() && it->second.md5 == md5;
}

}  // namespace

FileEntryList ChangedEntries(FileEntryList published, const FileEntryMap& installed) {
  auto unchanged = [&installed](const FileEntry& entry) {
    return IsUnchanged(installed, entry.name, entry.md5);
  };
  // Erase-remove keeps the published order, and each duplicate published entry is judged on its
  // own MD5.
  published.erase(std::remove_if(published.begin(), published.end(), unchanged), published.end());
  return published;
}

ListReadResult ReadChangedEntries(const std::string& path, const FileEntryMap& installed,
                                  FileEntryList& changed, const std::string* text) {
  // Published lists come in the installed map's order: the entry after the
  // last one found is tried before a search from the top.
  auto next = installed.begin();
  return VisitFileList(
      path,
      [&](const std::string& name, const std::string& md5, uint32_t size) {
        // Example: with installed a, b, c and published a, c, `next` points at b after a. So c
        // fails the quick test, is found by find, and `next` moves past it.
        auto it = next != installed.end() && next->first == name ? next : installed.find(name);
        if (it != installed.end()) next = std::next(it);
        if (it == installed.end() || it->second.md5 != md5) changed.push_back(FileEntry{name, md5, size, 1});
      },
      text);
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
