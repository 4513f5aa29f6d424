// Request urls and redirect targets: the first line is the url that
// answered, the rest the Location value.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/transfer/http_url.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = fuzz_support::Bytes(data, size);
  const size_t cut = bytes.find('\n');
  const std::string current = bytes.substr(0, cut);
  const std::string location = cut == std::string::npos ? std::string() : bytes.substr(cut + 1);
  HttpUrl parsed;
  ParseHttpUrl(current, parsed);
  std::string newUrl;
  HttpUrl target;
  if (ResolveRedirect(current, TrimText(location), newUrl, target)) {
    // What a redirect yields is a url the client can request.
    HttpUrl again;
    if (!ParseHttpUrl(newUrl, again)) __builtin_trap();
  }
  return 0;
}
