// One entry of a file list, and the containers the engine keeps them in.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "common/tstring.h"

struct FileEntry {
  _tstringA name;     // as read: lower-cased "FileName"
  _tstringA md5;      // opaque text, compared byte for byte
  uint32_t size = 0;  // 0 when "Size" is absent or not numeric
  uint8_t selected = 1;
};

// Keyed by lower-cased name; iteration runs in ascending byte order, the
// order lists are saved in. Looked up with any string type.
using FileEntryMap = std::map<_tstringA, FileEntry, std::less<>>;
using FileEntryList = std::vector<FileEntry>;
