// The version tag of the server list, plain or descrambled.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/update/server_list.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ServerListVersionOf(fuzz_support::Bytes(data, size));
  return 0;
}
