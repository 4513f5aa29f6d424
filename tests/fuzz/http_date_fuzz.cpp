// Last-Modified values.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/transfer/http_date.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HttpDate date;
  // Only a date that parses is converted to Unix time; the converted value itself is not checked.
  if (ParseHttpDate(fuzz_support::Bytes(data, size), date)) HttpDateToUnix(date);
  return 0;
}
