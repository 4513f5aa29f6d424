/*
 * Checks whether writing an extracted entry would pass through a symbolic link, by testing the
 * target itself and each folder prefix that the entry's name spells out at the end of the target.
 */
#include "launcher/archive/zip_target_check.h"

#include "launcher/archive/zip_entry_name.h"
#include "platform/fs.h"

namespace FileIO {

bool ZipTargetPassesLink(const std::string& target, const std::string& entryName) {
  // Both keys keep the byte positions of the originals, and '/' in them is
  // always a real separator.
  const std::string targetKey = NormaliseZipEntryName(target);
  const std::string entryKey = NormaliseZipEntryName(entryName);
  size_t spelled = targetKey.rfind('/');
  spelled = spelled == std::string::npos ? 0 : spelled + 1;
  // For example, with target "x/data/a.txt" and entry "Data\a.txt", start is 2, so "x/data" is
  // tested; without such a suffix only the target itself is tested.
  if (targetKey.size() >= entryKey.size()) {
    const size_t start = targetKey.size() - entryKey.size();
    if (targetKey.compare(start, std::string::npos, entryKey) == 0 &&
        (start == 0 || targetKey[start - 1] == '/')) {
      spelled = start;
    }
  }
  for (size_t i = spelled; i < targetKey.size(); ++i) {
    if (targetKey[i] == '/' && i > 0 && targetKey[i - 1] != '/' &&
        platform::fs::IsLink(target.substr(0, i))) {
      return true;
    }
  }
  return platform::fs::IsLink(target);
}

}  // namespace FileIO
