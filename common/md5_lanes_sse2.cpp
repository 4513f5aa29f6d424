// Four lanes in SSE2 registers.
#include <cstddef>
#include <cstdint>

#include "common/md5_lanes_kernels.h"
#include "common/md5_lanes_target.h"

#if MD5_LANES_HAVE_SSE2

#include <immintrin.h>

// The target attribute covers every function defined up to MD5_LANES_TARGET_END, including the
// included round template.
MD5_LANES_TARGET_BEGIN("sse2")

#include "common/md5_lanes_rounds.h"

namespace {

struct Sse2 {
  using T = __m128i;
  // Four 32-bit words per register; this is also the row stride of the state.
  static constexpr int kLanes = 4;

  static T Add(T a, T b) { return _mm_add_epi32(a, b); }
  static T Set(uint32_t x) { return _mm_set1_epi32(static_cast<int>(x)); }
  template <int kShift>
  static T Rotl(T x) {
    // SSE2 has no rotate instruction, so a left shift is ORed with a right shift by 32 - kShift.
    // The rounds only use kShift from 4 to 23.
    return _mm_or_si128(_mm_slli_epi32(x, kShift), _mm_srli_epi32(x, 32 - kShift));
  }
  // d ^ (b & (c ^ d)) takes c's bit where b is 1 and d's bit where b is 0, with no NOT needed.
  static T F(T b, T c, T d) { return _mm_xor_si128(d, _mm_and_si128(b, _mm_xor_si128(c, d))); }
  // _mm_andnot_si128(d, c) computes ~d & c, so the result is (b & d) | (c & ~d).
  static T G(T b, T c, T d) { return _mm_or_si128(_mm_and_si128(b, d), _mm_andnot_si128(d, c)); }
  static T H(T b, T c, T d) { return _mm_xor_si128(_mm_xor_si128(b, c), d); }
  static T I(T b, T c, T d) {
    // SSE2 has no vector NOT, so ~d is d XOR all ones.
    return _mm_xor_si128(c, _mm_or_si128(b, _mm_xor_si128(d, _mm_set1_epi32(-1))));
  }
  static T LoadState(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const T*>(p)); }
  static void StoreState(uint32_t* p, T v) { _mm_storeu_si128(reinterpret_cast<T*>(p), v); }

  // Four words of four lanes at a time, transposed.
  static void Load(const uint8_t* const* data, size_t offset, T m[16]) {
    // q picks the 16-byte quarter of the block. After the transpose, m[4q + j] holds word 4q + j
    // of lanes 0..3 in lane order. For example, t0 = r0w0 r1w0 r0w1 r1w1 and t1 = r2w0 r3w0 r2w1
    // r3w1, so their low halves give r0w0 r1w0 r2w0 r3w0.
    for (int q = 0; q < 4; ++q) {
      T r[4];
      for (int lane = 0; lane < 4; ++lane)
        r[lane] = _mm_loadu_si128(reinterpret_cast<const T*>(data[lane] + offset + 16 * q));
      const T t0 = _mm_unpacklo_epi32(r[0], r[1]);
      const T t1 = _mm_unpacklo_epi32(r[2], r[3]);
      const T t2 = _mm_unpackhi_epi32(r[0], r[1]);
      const T t3 = _mm_unpackhi_epi32(r[2], r[3]);
      m[4 * q] = _mm_unpacklo_epi64(t0, t1);
      m[4 * q + 1] = _mm_unpackhi_epi64(t0, t1);
      m[4 * q + 2] = _mm_unpacklo_epi64(t2, t3);
      m[4 * q + 3] = _mm_unpackhi_epi64(t2, t3);
    }
  }
};

// The shared round template is instantiated with the SSE2 operations. It stays in the anonymous
// namespace, so it is never merged with copies built for other instruction sets.
void Run(uint32_t* state, const uint8_t* const* data, size_t blocks) {
  LaneRounds<Sse2>::Run(state, data, blocks);
}

}  // namespace

MD5_LANES_TARGET_END

md5_lanes_kernels::Kernel md5_lanes_kernels::Sse2() { return &Run; }

#else

// The null return makes dispatch treat the SSE2 kind as not built.
md5_lanes_kernels::Kernel md5_lanes_kernels::Sse2() { return nullptr; }

#endif
