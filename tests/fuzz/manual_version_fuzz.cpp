// "version.ini" of a manual update package, from the file and as text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/update/manual_version.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::FreshWorkFolder();
  const std::string bytes = fuzz_support::Bytes(data, size);
  fuzz_support::WriteNative("version.ini", bytes);
  _tstringA source = "old", target = "old";
  ReadManualVersion("version.ini", source, target);
  _tstringA splitSource, splitTarget;
  SplitManualVersion(bytes, splitSource, splitTarget);
  return 0;
}
