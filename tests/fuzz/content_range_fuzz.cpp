// "Content-Range" values as the downloader program reads them to decide
// whether a resumed answer starts where its partial file ends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "tools/fetcher/transfer_bounds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint64_t start = 0;
  ContentRangeStart(fuzz_support::Bytes(data, size), start);
  return 0;
}
