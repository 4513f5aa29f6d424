#include "launcher/archive/pack_names.h"

#include <cstdio>

namespace pack_names {

bool IsValidPackIndex(int index) { return index >= -4 && index <= 3; }

_tstringA PackFileName(int index) {
  if (!IsValidPackIndex(index)) return {};
  if (index == 0) return "Data.vsk";
  char name[32];
  if (index > 0) {
    std::snprintf(name, sizeof name, "Data%d.vsk", index);
  } else {
    std::snprintf(name, sizeof name, "tempData%d.vsk", index + 4);
  }
  return name;
}

_tstringA RetiredPackName(int index) {
  if (index < 0 || !IsValidPackIndex(index)) return {};
  char name[32];
  std::snprintf(name, sizeof name, "retiredData%d.vsk", index);
  return name;
}

std::string PackHeaderText(int index) {
  char text[32];
  std::snprintf(text, sizeof text, "DATA%d.0", index + 1);
  return text;
}

_tstringA CutAtGz(const _tstringA& item) {
  // Only the ".gz" the download name appended: a client file's own name may
  // hold ".gz" (a.gz.pak is published as a.gz.pak.gz), and the downloader
  // program leaves the file under the same cut name.
  static const std::string kGz = ".gz";
  if (item.size() >= kGz.size() && item.compare(item.size() - kGz.size(), kGz.size(), kGz) == 0)
    return item.Left(item.size() - kGz.size());
  return item;
}

_tstringA PackEntryName(const _tstringA& item) {
  _tstringA name = CutAtGz(item);
  if (name.compare(0, 3, "..\\") != 0) name.insert(0, "..\\");
  name.MakeLower();
  name.ReplaceChar('/', '\\');
  return name;
}

}  // namespace pack_names
