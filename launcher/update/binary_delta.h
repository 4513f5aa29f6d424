// Binary deltas of updated files: a zstd frame made with the old content as
// its prefix (long-distance matching, a window over old and new together),
// so that it holds what changed rather than the whole file. Applying one
// holds the old content and the new together and nothing beyond, which
// bounds both: a file pair beyond kMaxDeltaSpan gets no delta and is fetched
// whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace binary_delta {

// Old and new content together: what a 32-bit process can hold beside its
// other work.
inline constexpr uint64_t kMaxDeltaSpan = uint64_t{128} << 20;

// Whether a pair of these sizes can have a delta.
bool Fits(uint64_t baseSize, uint64_t targetSize);

// The delta turning `base` into `target` at zstd's `level`; none when the
// pair does not fit or zstd fails.
std::optional<std::string> Make(std::string_view base, std::string_view target, int level);

enum class Applied {
  kOk,
  kTooLarge,   // the pair does not fit (or the frame asks for a larger window)
  kDamaged,    // not one whole zstd frame, or it does not decode against `base`
  kWrongSize,  // decodes to another size than `targetSize`
};

// Decodes `delta` against `base` into `target`, which must come out
// `targetSize` bytes long; `target` is left empty unless kOk.
Applied Apply(std::string_view base, std::string_view delta, uint64_t targetSize, std::string& target);

const char* Describe(Applied result);

}  // namespace binary_delta
