// The launcher's single-stream MD5 against the RFC's own values, and fed in
// pieces against the same bytes fed whole, on every length around the block
// edges (the bytes it buffers between calls).
#include "common/md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/pack_bytes.h"

namespace {

std::string Digest(const std::string& bytes, size_t piece) {
  CMd5 md5;
  for (size_t at = 0; at < bytes.size(); at += piece)
    md5.Update(bytes.data() + at, std::min(piece, bytes.size() - at));
  return md5.FinalHex();
}

TEST(Md5, RfcValues) {
  const struct {
    const char* text;
    const char* md5;
  } rows[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& row : rows) EXPECT_EQ(Digest(row.text, 1000), row.md5) << row.text;
}

TEST(Md5, PiecesGiveTheDigestOfTheWholeAtEveryLength) {
  const std::string noise = pack_bytes::Noise(300000, 7);
  for (size_t length : {1, 55, 56, 57, 63, 64, 65, 119, 120, 121, 128, 1000, 65536, 300000}) {
    const std::string bytes = noise.substr(0, length);
    const std::string expected = Md5Hex(bytes.data(), bytes.size());
    for (size_t piece : {1, 7, 64, 100, 1 << 20}) {
      EXPECT_EQ(Digest(bytes, piece), expected) << "length " << length << ", pieces of " << piece;
    }
  }
}

}  // namespace
