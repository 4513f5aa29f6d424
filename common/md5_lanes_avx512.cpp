// Sixteen lanes in AVX-512 registers; the mixing functions are one ternary
// logic instruction each and the rotations are native.
#include <cstddef>
#include <cstdint>

#include "common/md5_lanes_kernels.h"
#include "common/md5_lanes_target.h"

#if MD5_LANES_HAVE_AVX

#include <immintrin.h>

MD5_LANES_TARGET_BEGIN("avx512f")
#if defined(__GNUC__) && !defined(__clang__)
// GCC's own _mm512_undefined_epi32 trips this inside its rotate.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "common/md5_lanes_rounds.h"

namespace {

struct Avx512 {
  using T = __m512i;
  static constexpr int kLanes = 16;

  static T Add(T a, T b) { return _mm512_add_epi32(a, b); }
  static T Set(uint32_t x) { return _mm512_set1_epi32(static_cast<int>(x)); }
  template <int kShift>
  static T Rotl(T x) {
    return _mm512_rol_epi32(x, kShift);
  }
  // Truth tables over (b, c, d): b ? c : d, d ? b : c, b ^ c ^ d, c ^ (b | ~d).
  static T F(T b, T c, T d) { return _mm512_ternarylogic_epi32(b, c, d, 0xca); }
  static T G(T b, T c, T d) { return _mm512_ternarylogic_epi32(b, c, d, 0xe4); }
  static T H(T b, T c, T d) { return _mm512_ternarylogic_epi32(b, c, d, 0x96); }
  static T I(T b, T c, T d) { return _mm512_ternarylogic_epi32(b, c, d, 0x39); }
  static T LoadState(const uint32_t* p) { return _mm512_loadu_si512(p); }
  static void StoreState(uint32_t* p, T v) { _mm512_storeu_si512(p, v); }

  // A whole block of sixteen lanes: a 16x16 transpose of words.
  static void Load(const uint8_t* const* data, size_t offset, T m[16]) {
    T r[16], t[16], u[16];
    for (int lane = 0; lane < 16; ++lane) r[lane] = _mm512_loadu_si512(data[lane] + offset);
    for (int k = 0; k < 8; ++k) {
      t[2 * k] = _mm512_unpacklo_epi32(r[2 * k], r[2 * k + 1]);
      t[2 * k + 1] = _mm512_unpackhi_epi32(r[2 * k], r[2 * k + 1]);
    }
    // u[4g + j]: in each 128-bit quarter q, word 4q + j of lanes 4g..4g+3.
    for (int g = 0; g < 4; ++g) {
      u[4 * g] = _mm512_unpacklo_epi64(t[4 * g], t[4 * g + 2]);
      u[4 * g + 1] = _mm512_unpackhi_epi64(t[4 * g], t[4 * g + 2]);
      u[4 * g + 2] = _mm512_unpacklo_epi64(t[4 * g + 1], t[4 * g + 3]);
      u[4 * g + 3] = _mm512_unpackhi_epi64(t[4 * g + 1], t[4 * g + 3]);
    }
    for (int j = 0; j < 4; ++j) {
      const T v0 = _mm512_shuffle_i32x4(u[j], u[4 + j], 0x44);
      const T v1 = _mm512_shuffle_i32x4(u[j], u[4 + j], 0xee);
      const T v2 = _mm512_shuffle_i32x4(u[8 + j], u[12 + j], 0x44);
      const T v3 = _mm512_shuffle_i32x4(u[8 + j], u[12 + j], 0xee);
      m[j] = _mm512_shuffle_i32x4(v0, v2, 0x88);
      m[4 + j] = _mm512_shuffle_i32x4(v0, v2, 0xdd);
      m[8 + j] = _mm512_shuffle_i32x4(v1, v3, 0x88);
      m[12 + j] = _mm512_shuffle_i32x4(v1, v3, 0xdd);
    }
  }
};

void Run(uint32_t* state, const uint8_t* const* data, size_t blocks) {
  LaneRounds<Avx512>::Run(state, data, blocks);
}

}  // namespace

MD5_LANES_TARGET_END

md5_lanes_kernels::Kernel md5_lanes_kernels::Avx512() { return &Run; }

#else

md5_lanes_kernels::Kernel md5_lanes_kernels::Avx512() { return nullptr; }

#endif
