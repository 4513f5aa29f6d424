// The full package's content list: whatever parses prints back to lines that
// parse to the same entries.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/update/full_package_manifest.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace manifest = full_package_manifest;
  manifest::Entries entries;
  std::string why;
  if (!manifest::Parse(fuzz_support::Bytes(data, size), entries, why)) return 0;
  std::string lines;
  for (const auto& [path, digest] : entries) lines += manifest::Line(digest, path);
  manifest::Entries again;
  if (!manifest::Parse(lines, again, why) || again != entries) __builtin_trap();
  return 0;
}
