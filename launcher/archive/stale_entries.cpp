#include <algorithm>

#include "launcher/archive/resource_pack.h"

namespace {

constexpr char kVqFolder[] = "..\\vq\\";
constexpr size_t kFolderLetter = 3;  // the 'v' of "..\\vq\\"

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Whether some item s has "..\\" + s beginning with `name` (which itself
// begins with "..\\"): in sorted order such items follow lower_bound directly.
bool NamedByList(const std::vector<std::string>& sorted, const std::string& name) {
  std::string rest = name.substr(3);
  auto it = std::lower_bound(sorted.begin(), sorted.end(), rest);
  return it != sorted.end() && StartsWith(*it, rest);
}

}  // namespace

bool ResourcePack::MarkStaleEntries(const std::vector<_tstringA>& installItems) {
  if (!IsOpen() || readOnly_) return false;
  std::vector<std::string> sorted(installItems.begin(), installItems.end());
  std::sort(sorted.begin(), sorted.end());
  bool ok = true;
  for (auto& [name, entry] : entries_) {
    if (!StartsWith(name, kVqFolder) || NamedByList(sorted, name)) continue;
    entry.slot[kFolderLetter] = 'd';
    if (!WriteAt(entry.slotOffset, entry.slot.data(), pack_format::kSlotSize)) ok = false;
  }
  return ok;
}
