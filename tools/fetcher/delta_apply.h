// Turns a fetched delta into the update file the installer expects: the
// delta checked against the index, the installed base read and checked
// against its MD5, the new content decoded and checked against the list,
// then deflated into the item's ".part" and moved into place. Old and new
// content are held together once (binary_delta.h bounds both); the update
// file is written in pieces.
#pragma once

#include <cstdint>

#include "launcher/update/installed_content.h"
#include "tools/fetcher/delta_choice.h"
#include "tools/fetcher/fetch_list.h"

enum class DeltaApplied {
  kOk,
  kDeltaDamaged,  // the fetched delta is not the index's (size or MD5)
  kNoBase,        // the installed content cannot be read at its size
  kBaseDamaged,   // the installed content is not the delta's base
  kUndecodable,   // the delta does not decode against the base, or too large
  kWrongContent,  // it decodes, but not to the list's content
  kWriteFailed,
};
const char* Describe(DeltaApplied result);

// `fileBytes` is the update file's size when kOk. The delta's file is left
// for the caller.
DeltaApplied ApplyDelta(const DeltaSource& source, const FetchItem& item, InstalledContentReader& installed,
                        uint64_t& fileBytes);
