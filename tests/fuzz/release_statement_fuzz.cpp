// The release statement reader: whatever body parses writes back to bytes
// that parse to the same statement, and no input passes as signed by a key
// it was not signed with.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/update/release_statement.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace rs = release_statement;
  const std::string bytes = fuzz_support::Bytes(data, size);
  rs::Statement statement;
  std::string why;
  const std::string key = "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c";
  if (rs::ReadSigned(bytes, {key}, statement, why)) __builtin_trap();
  if (!rs::ParseBody(bytes, statement, why)) return 0;
  rs::Statement again;
  if (!rs::ParseBody(rs::WriteBody(statement), again, why) || !(again == statement)) __builtin_trap();
  for (const rs::Document& document : statement.documents) {
    if (!rs::MatchesDigest(statement, document.kind, document.size, document.sha256, why)) __builtin_trap();
  }
  return 0;
}
