// A delta from a hostile server applied to a base: the first byte of the
// input splits base length from the rest, the next eight give the size the
// list claims. Whatever the bytes, the result is all or nothing, and never
// larger than claimed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "launcher/update/binary_delta.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  const size_t baseLength = std::min<size_t>(data[0] * 64, size - 9);
  uint64_t claimed = 0;
  std::memcpy(&claimed, data + 1, sizeof claimed);
  claimed %= 1u << 22;  // the list's size, kept to what a run can hold
  const std::string_view rest(reinterpret_cast<const char*>(data) + 9, size - 9);
  const std::string_view base = rest.substr(0, baseLength), delta = rest.substr(baseLength);
  std::string target;
  const binary_delta::Applied result = binary_delta::Apply(base, delta, claimed, target);
  if (result == binary_delta::Applied::kOk ? target.size() != claimed : !target.empty()) __builtin_trap();
  return 0;
}
