#include "launcher/update/binary_delta.h"

#include <zstd.h>

#include <memory>

namespace binary_delta {

namespace {

constexpr unsigned kMinWindowLog = 10;

// The window covers the old content and the new one after it, so that the
// last byte written can still refer to the first byte of the old content.
unsigned WindowLog(uint64_t span) {
  unsigned log = kMinWindowLog;
  while ((uint64_t{1} << log) < span) ++log;
  return log;
}

// log2 of kMaxDeltaSpan: the largest window a frame may ask for.
constexpr unsigned kMaxWindowLog = 27;
static_assert((uint64_t{1} << kMaxWindowLog) == kMaxDeltaSpan, "the span is a power of two");

struct CctxFree {
  void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DctxFree {
  void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

bool Set(ZSTD_CCtx* c, ZSTD_cParameter parameter, int value) {
  return !ZSTD_isError(ZSTD_CCtx_setParameter(c, parameter, value));
}

}  // namespace

bool Fits(uint64_t baseSize, uint64_t targetSize) {
  return baseSize <= kMaxDeltaSpan && targetSize <= kMaxDeltaSpan - baseSize;
}

std::optional<std::string> Make(std::string_view base, std::string_view target, int level) {
  if (!Fits(base.size(), target.size())) return std::nullopt;
  std::unique_ptr<ZSTD_CCtx, CctxFree> c(ZSTD_createCCtx());
  if (!c) return std::nullopt;
  const int windowLog = static_cast<int>(WindowLog(base.size() + target.size()));
  if (!Set(c.get(), ZSTD_c_compressionLevel, level) || !Set(c.get(), ZSTD_c_windowLog, windowLog) ||
      !Set(c.get(), ZSTD_c_enableLongDistanceMatching, 1) || !Set(c.get(), ZSTD_c_contentSizeFlag, 1) ||
      !Set(c.get(), ZSTD_c_checksumFlag, 1) ||
      ZSTD_isError(ZSTD_CCtx_refPrefix(c.get(), base.data(), base.size())))
    return std::nullopt;
  // One worker: the library's threaded path finds the old content's long
  // matches that its single-threaded one misses (on a 24 MiB pack of records,
  // a fifth of the bytes). Where the library has no threads it stays as is.
  Set(c.get(), ZSTD_c_nbWorkers, 1);
  std::string delta(ZSTD_compressBound(target.size()), '\0');
  const size_t written = ZSTD_compress2(c.get(), delta.data(), delta.size(), target.data(), target.size());
  if (ZSTD_isError(written)) return std::nullopt;
  delta.resize(written);
  return delta;
}

Applied Apply(std::string_view base, std::string_view delta, uint64_t targetSize, std::string& target) {
  target.clear();
  if (!Fits(base.size(), targetSize)) return Applied::kTooLarge;
  // Exactly one frame, whose header states the size the list expects.
  if (ZSTD_findFrameCompressedSize(delta.data(), delta.size()) != delta.size()) return Applied::kDamaged;
  const unsigned long long stated = ZSTD_getFrameContentSize(delta.data(), delta.size());
  if (stated == ZSTD_CONTENTSIZE_ERROR || stated == ZSTD_CONTENTSIZE_UNKNOWN) return Applied::kDamaged;
  if (stated != targetSize) return Applied::kWrongSize;
  // A frame asking for a window beyond the span fails to decode.
  std::unique_ptr<ZSTD_DCtx, DctxFree> d(ZSTD_createDCtx());
  if (!d || ZSTD_isError(ZSTD_DCtx_setParameter(d.get(), ZSTD_d_windowLogMax, kMaxWindowLog)) ||
      ZSTD_isError(ZSTD_DCtx_refPrefix(d.get(), base.data(), base.size())))
    return Applied::kDamaged;
  target.resize(static_cast<size_t>(targetSize));
  const size_t written =
      ZSTD_decompressDCtx(d.get(), target.data(), target.size(), delta.data(), delta.size());
  if (ZSTD_isError(written) || written != targetSize) {
    target.clear();
    return Applied::kDamaged;
  }
  return Applied::kOk;
}

const char* Describe(Applied result) {
  switch (result) {
    case Applied::kOk:
      return "applied";
    case Applied::kTooLarge:
      return "larger than a delta may span";
    case Applied::kDamaged:
      return "damaged, or made from another base";
    case Applied::kWrongSize:
      return "of another size than the list's";
  }
  return "";
}

}  // namespace binary_delta
