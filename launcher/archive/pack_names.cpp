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

std::string PackHeaderText(int index) {
  char text[32];
  std::snprintf(text, sizeof text, "DATA%d.0", index + 1);
  return text;
}

_tstringA CutAtGz(const _tstringA& item) {
  int at = item.Find(".gz");
  return at < 0 ? item : item.Left(static_cast<size_t>(at));
}

_tstringA PackEntryName(const _tstringA& item) {
  _tstringA name = CutAtGz(item);
  if (name.compare(0, 3, "..\\") != 0) name.insert(0, "..\\");
  name.MakeLower();
  name.ReplaceChar('/', '\\');
  return name;
}

}  // namespace pack_names
