// Deltas made against an old content and applied to it: what changed costs
// bytes, the rest does not; a delta applied to anything but its own base,
// or damaged, or of another size, never yields content.
#include "launcher/update/binary_delta.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/pack_bytes.h"

namespace {

using binary_delta::Applied;
using pack_bytes::Noise;

// A game-like edit: a few bytes changed here and there, a block inserted.
std::string Edited(std::string content) {
  // Flips one byte every 97 KiB from offset 1000, which is 22 bytes in 2 MiB, then inserts 26
  // bytes in the middle.
  for (size_t at = 1000; at < content.size(); at += 97 * 1024) content[at] = static_cast<char>(~content[at]);
  content.insert(content.size() / 2, "version 2.0.1 of the table");
  return content;
}

TEST(BinaryDelta, ADeltaCostsWhatChangedAndRebuildsTheContent) {
  const struct {
    const char* what;
    std::string base, target;
    size_t atMost;  // bytes of delta
  } rows[] = {
      {"a few edits in 2 MiB", Noise(2 << 20, 1), Edited(Noise(2 << 20, 1)), 4096},
      {"the same content", Noise(300000, 2), Noise(300000, 2), 200},
      {"from nothing", "", "small new file", 100},
      {"to nothing", Noise(1000, 3), "", 100},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // Every row must get a delta, including the rows with an empty base and an empty target.
    const auto delta = binary_delta::Make(r.base, r.target, 19);
    ASSERT_TRUE(delta.has_value());
    EXPECT_LE(delta->size(), r.atMost);
    std::string rebuilt;
    // Apply is told the target's size; on success it fills rebuilt.
    ASSERT_EQ(binary_delta::Apply(r.base, *delta, r.target.size(), rebuilt), Applied::kOk);
    // Using == inside EXPECT_TRUE keeps a failure from printing two 2 MiB strings.
    EXPECT_TRUE(rebuilt == r.target);
  }
}

TEST(BinaryDelta, OnlyItsOwnBaseAndSizeYieldContent) {
  // The same seed makes base and target equal apart from the edits.
  const std::string base = Noise(200000, 4), target = Edited(Noise(200000, 4));
  const std::string delta = *binary_delta::Make(base, target, 19);
  std::string flipped = delta;
  flipped[flipped.size() / 2] = static_cast<char>(~flipped[flipped.size() / 2]);
  std::string otherBase = base;
  // One byte changed inside the 200000-byte base is enough for Apply to report the delta as
  // damaged.
  otherBase[150000] = static_cast<char>(~otherBase[150000]);
  const struct {
    const char* what;
    std::string base, delta;
    uint64_t size;
    Applied expected;
  } rows[] = {
      {"another base", otherBase, delta, target.size(), Applied::kDamaged},
      {"a byte of the delta changed", base, flipped, target.size(), Applied::kDamaged},
      {"cut short", base, delta.substr(0, delta.size() - 3), target.size(), Applied::kDamaged},
      {"a second frame behind it", base, delta + delta, target.size(), Applied::kDamaged},
      {"not zstd at all", base, "plain text, no frame", target.size(), Applied::kDamaged},
      {"empty", base, "", target.size(), Applied::kDamaged},
      {"the list says another size", base, delta, target.size() + 1, Applied::kWrongSize},
      {"a pair beyond the span", base, delta, binary_delta::kMaxDeltaSpan, Applied::kTooLarge},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // Starts non-empty, so each row proves that Apply empties the output on failure.
    std::string out = "left over";
    EXPECT_EQ(binary_delta::Apply(r.base, r.delta, r.size, out), r.expected);
    EXPECT_TRUE(out.empty());
  }
}

TEST(BinaryDelta, PairsBeyondTheSpanGetNone) {
  constexpr uint64_t kSpan = binary_delta::kMaxDeltaSpan;
  // Fits checks the sum of both sizes: two halves reach the span and fit, but one byte more does
  // not.
  EXPECT_TRUE(binary_delta::Fits(kSpan / 2, kSpan / 2));
  EXPECT_FALSE(binary_delta::Fits(kSpan / 2, kSpan / 2 + 1));
  EXPECT_FALSE(binary_delta::Fits(kSpan + 1, 0));
  // Added in 64 bits these would wrap to UINT64_MAX - 1; they must still be refused.
  EXPECT_FALSE(binary_delta::Fits(UINT64_MAX, UINT64_MAX));  // no wrap
}

}  // namespace
