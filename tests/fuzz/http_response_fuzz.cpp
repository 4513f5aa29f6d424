// The head of an HTTP response as the own client receives it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/transfer/http_response.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const HttpResponseHead head = ParseResponseHead(fuzz_support::Bytes(data, size));
  if (head.result == HttpResponseHead::kRedirect && head.location.empty()) __builtin_trap();
  return 0;
}
