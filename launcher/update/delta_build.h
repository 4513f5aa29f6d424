// Turns a fetched delta into the update file the installer expects: the
// delta checked against the index, the installed base read and checked
// against its MD5, the new content decoded and checked against the list,
// then deflated into a part file and moved into place. Old and new content
// are held together once (binary_delta.h bounds both), then the new content
// and its stream. The downloader builds client files so, the engine
// launcher files.
#pragma once

#include <cstdint>
#include <string>

#include "launcher/update/delta_index.h"
#include "launcher/update/installed_content.h"

struct DeltaBuild {
  std::string deltaPath;  // the fetched delta
  delta_index::Entry entry;
  // The installed content it starts from, by list name; with the loose mark
  // in front it is read from the disk (a launcher file so too).
  std::string baseName;
  std::string md5;  // the list's, of the result
  uint32_t size = 0;
  std::string part;    // where the update file is written
  std::string target;  // and where it is moved once whole
};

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
DeltaApplied BuildFromDelta(const DeltaBuild& build, InstalledContentReader& installed, uint64_t& fileBytes);
