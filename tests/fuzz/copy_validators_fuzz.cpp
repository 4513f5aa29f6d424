// The validators kept beside a lobby copy, as a damaged or edited file may
// hold them: what goes back into a request never carries a line break or
// another control character.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/transfer/copy_validators.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::FreshWorkFolder();
  fuzz_support::WriteNative("copy.jpg", "sixteen bytes!!!");
  fuzz_support::WriteNative("copy.jpg.validators", fuzz_support::Bytes(data, size));
  const auto validators = ReadValidators("copy.jpg");
  if (!validators) return 0;
  if (validators->size != 16) __builtin_trap();
  for (const std::string& line : ConditionHeaders(*validators)) {
    for (unsigned char c : line) {
      if (c < 0x20 || c == 0x7F) __builtin_trap();
    }
  }
  return 0;
}
