// Eight lanes in AVX2 registers.
#include <cstddef>
#include <cstdint>

#include "common/md5_lanes_kernels.h"
#include "common/md5_lanes_target.h"

#if MD5_LANES_HAVE_AVX

#include <immintrin.h>

MD5_LANES_TARGET_BEGIN("avx2")

#include "common/md5_lanes_rounds.h"

namespace {

// The vector operations and lane count that LaneRounds is instantiated with; each 32-bit element
// of a register is one stream.
struct Avx2 {
  using T = __m256i;
  static constexpr int kLanes = 8;

  static T Add(T a, T b) { return _mm256_add_epi32(a, b); }
  static T Set(uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
  template <int kShift>
  static T Rotl(T x) {
    // The rotate is built from two shifts and an or.
    return _mm256_or_si256(_mm256_slli_epi32(x, kShift), _mm256_srli_epi32(x, 32 - kShift));
  }
  static T F(T b, T c, T d) { return _mm256_xor_si256(d, _mm256_and_si256(b, _mm256_xor_si256(c, d))); }
  // andnot(d, c) is c & ~d, so this is (b & d) | (c & ~d).
  static T G(T b, T c, T d) { return _mm256_or_si256(_mm256_and_si256(b, d), _mm256_andnot_si256(d, c)); }
  static T H(T b, T c, T d) { return _mm256_xor_si256(_mm256_xor_si256(b, c), d); }
  static T I(T b, T c, T d) {
    // An xor with all ones gives ~d.
    return _mm256_xor_si256(c, _mm256_or_si256(b, _mm256_xor_si256(d, _mm256_set1_epi32(-1))));
  }
  // Eight consecutive words are one state word for all eight lanes, matching the word-major layout
  // that Streams::Hash builds.
  static T LoadState(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const T*>(p)); }
  static void StoreState(uint32_t* p, T v) { _mm256_storeu_si256(reinterpret_cast<T*>(p), v); }

  // Eight words of eight lanes at a time: an 8x8 transpose.
  static void Load(const uint8_t* const* data, size_t offset, T m[16]) {
    for (int half = 0; half < 2; ++half) {
      T r[8];
      // Row r[lane] holds words 8 * half to 8 * half + 7 of that lane's block at offset.
      for (int lane = 0; lane < 8; ++lane)
        r[lane] = _mm256_loadu_si256(reinterpret_cast<const T*>(data[lane] + offset + 32 * half));
      T t[8], u[8];
      for (int k = 0; k < 4; ++k) {
        t[2 * k] = _mm256_unpacklo_epi32(r[2 * k], r[2 * k + 1]);
        t[2 * k + 1] = _mm256_unpackhi_epi32(r[2 * k], r[2 * k + 1]);
      }
      for (int g = 0; g < 2; ++g) {
        // Within each 128-bit half, u[4 * g + j] gathers word j (low half) or word j + 4 (high
        // half) of four lanes.
        u[4 * g] = _mm256_unpacklo_epi64(t[4 * g], t[4 * g + 2]);
        u[4 * g + 1] = _mm256_unpackhi_epi64(t[4 * g], t[4 * g + 2]);
        u[4 * g + 2] = _mm256_unpacklo_epi64(t[4 * g + 1], t[4 * g + 3]);
        u[4 * g + 3] = _mm256_unpackhi_epi64(t[4 * g + 1], t[4 * g + 3]);
      }
      for (int j = 0; j < 4; ++j) {
        // 0x20 joins the low halves, giving word j of all eight lanes; 0x31 joins the high halves,
        // giving word j + 4.
        m[8 * half + j] = _mm256_permute2x128_si256(u[j], u[4 + j], 0x20);
        m[8 * half + 4 + j] = _mm256_permute2x128_si256(u[j], u[4 + j], 0x31);
      }
    }
  }
};

void Run(uint32_t* state, const uint8_t* const* data, size_t blocks) {
  LaneRounds<Avx2>::Run(state, data, blocks);
}

}  // namespace

MD5_LANES_TARGET_END

md5_lanes_kernels::Kernel md5_lanes_kernels::Avx2() { return &Run; }

#else

// Without AVX support in the build there is no kernel, and Hash then absorbs streams one at a
// time.
md5_lanes_kernels::Kernel md5_lanes_kernels::Avx2() { return nullptr; }

#endif
