// The delta index as a server may serve it: every entry kept must carry the
// name the launcher would derive itself, and a pair that fits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/update/binary_delta.h"
#include "launcher/update/delta_index.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  delta_index::Index index;
  if (!delta_index::Parse(fuzz_support::Bytes(data, size), index)) return 0;
  for (const auto& [md5, entries] : index.byTarget) {
    for (const delta_index::Entry& entry : entries) {
      if (entry.md5 != md5 || entry.name != delta_index::DeltaName(entry.md5, entry.baseMd5) ||
          !binary_delta::Fits(entry.baseSize, entry.size) || entry.deltaSize >= entry.size)
        __builtin_trap();
    }
  }
  return 0;
}
