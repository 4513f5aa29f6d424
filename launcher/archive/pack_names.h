// Names the installer and the packs agree on: pack files by index, their
// header texts, and the names formed from install-list items.
#pragma once

#include <string>

#include "common/tstring.h"

namespace pack_names {

// Packs 0..3 are "Data.vsk", "Data1.vsk".."Data3.vsk"; -4..-1 are the
// temporary packs "tempData0.vsk".."tempData3.vsk" (temporary pack k stands
// for pack k). Empty for any other index.
_tstringA PackFileName(int index);
bool IsValidPackIndex(int index);
// "retiredData0.vsk".."retiredData3.vsk": the second name an old pack 0..3
// keeps while its blocks are freed after organising.
_tstringA RetiredPackName(int index);

// "DATA%d.0" with index + 1: DATA1.0 for Data.vsk, DATA-3.0 for tempData0.vsk.
std::string PackHeaderText(int index);

// The item without the ".gz" that ends it (all of it when there is none).
_tstringA CutAtGz(const _tstringA& item);

// Entry name of a pack item: trailing ".gz" cut, "..\\" in front unless present,
// ASCII capitals lowered, "/" turned into "\\".
_tstringA PackEntryName(const _tstringA& item);

}  // namespace pack_names
