// The 64 MD5 rounds over a vector type, for the lane kernels. Each kernel
// file includes it after switching its instruction set on, so everything
// here stays local to that file (the anonymous namespace keeps the linker
// from merging copies built for different sets).
#pragma once

#include <cstdint>

namespace {

// V supplies: T, Add, Set, Rotl<n>, F, G, H, I (the mixing functions of
// b, c, d).
template <class V>
struct LaneRounds {
  using T = typename V::T;

  // This enum picks one of V's four mixing functions as a template argument, so each round's
  // choice is fixed at compile time.
  enum Mix { f, g, h, i };

  // if constexpr discards the unselected branches, so only the chosen V function is instantiated.
  template <Mix kMix>
  static inline T Mixed(T b, T c, T d) {
    if constexpr (kMix == f) return V::F(b, c, d);
    if constexpr (kMix == g) return V::G(b, c, d);
    if constexpr (kMix == h) return V::H(b, c, d);
    if constexpr (kMix == i) return V::I(b, c, d);
  }

  // One step per lane: a becomes b + rotl(a + sine + word + mix(b, c, d), kShift). Every addition
  // wraps modulo 2^32 within each 32-bit lane. Only a is written, through the reference.
  template <int kShift, Mix kMix>
  static inline void Round(T& a, T b, T c, T d, T word, uint32_t sine) {
    a = V::Add(V::Add(a, V::Set(sine)), V::Add(word, Mixed<kMix>(b, c, d)));
    a = V::Add(V::template Rotl<kShift>(a), b);
  }

  // The callers rotate the roles (a,b,c,d), (d,a,b,c), (c,d,a,b), (b,c,d,a), so the four variables
  // take turns being updated. Each pass of sixteen rounds reads the message words in its own
  // order: pass one 0..15, pass two from 1 stepping 5 mod 16 (1, 6, 11, 0, ...), pass three from 5
  // stepping 3 (5, 8, 11, 14, 1, ...), and pass four from 0 stepping 7 (0, 7, 14, 5, ...).
  static inline void Block(T s[4], const T m[16]) {
    T a = s[0], b = s[1], c = s[2], d = s[3];
    // Pass one uses F, with shifts 7, 12, 17 and 22 repeating.
    Round<7, f>(a, b, c, d, m[0], 0xd76aa478u);
    Round<12, f>(d, a, b, c, m[1], 0xe8c7b756u);
    Round<17, f>(c, d, a, b, m[2], 0x242070dbu);
    Round<22, f>(b, c, d, a, m[3], 0xc1bdceeeu);
    Round<7, f>(a, b, c, d, m[4], 0xf57c0fafu);
    Round<12, f>(d, a, b, c, m[5], 0x4787c62au);
    Round<17, f>(c, d, a, b, m[6], 0xa8304613u);
    Round<22, f>(b, c, d, a, m[7], 0xfd469501u);
    Round<7, f>(a, b, c, d, m[8], 0x698098d8u);
    Round<12, f>(d, a, b, c, m[9], 0x8b44f7afu);
    Round<17, f>(c, d, a, b, m[10], 0xffff5bb1u);
    Round<22, f>(b, c, d, a, m[11], 0x895cd7beu);
    Round<7, f>(a, b, c, d, m[12], 0x6b901122u);
    Round<12, f>(d, a, b, c, m[13], 0xfd987193u);
    Round<17, f>(c, d, a, b, m[14], 0xa679438eu);
    Round<22, f>(b, c, d, a, m[15], 0x49b40821u);
    // Pass two uses G, with shifts 5, 9, 14 and 20.
    Round<5, g>(a, b, c, d, m[1], 0xf61e2562u);
    Round<9, g>(d, a, b, c, m[6], 0xc040b340u);
    Round<14, g>(c, d, a, b, m[11], 0x265e5a51u);
    Round<20, g>(b, c, d, a, m[0], 0xe9b6c7aau);
    Round<5, g>(a, b, c, d, m[5], 0xd62f105du);
    Round<9, g>(d, a, b, c, m[10], 0x02441453u);
    Round<14, g>(c, d, a, b, m[15], 0xd8a1e681u);
    Round<20, g>(b, c, d, a, m[4], 0xe7d3fbc8u);
    Round<5, g>(a, b, c, d, m[9], 0x21e1cde6u);
    Round<9, g>(d, a, b, c, m[14], 0xc33707d6u);
    Round<14, g>(c, d, a, b, m[3], 0xf4d50d87u);
    Round<20, g>(b, c, d, a, m[8], 0x455a14edu);
    Round<5, g>(a, b, c, d, m[13], 0xa9e3e905u);
    Round<9, g>(d, a, b, c, m[2], 0xfcefa3f8u);
    Round<14, g>(c, d, a, b, m[7], 0x676f02d9u);
    Round<20, g>(b, c, d, a, m[12], 0x8d2a4c8au);
    // Pass three uses H, with shifts 4, 11, 16 and 23.
    Round<4, h>(a, b, c, d, m[5], 0xfffa3942u);
    Round<11, h>(d, a, b, c, m[8], 0x8771f681u);
    Round<16, h>(c, d, a, b, m[11], 0x6d9d6122u);
    Round<23, h>(b, c, d, a, m[14], 0xfde5380cu);
    Round<4, h>(a, b, c, d, m[1], 0xa4beea44u);
    Round<11, h>(d, a, b, c, m[4], 0x4bdecfa9u);
    Round<16, h>(c, d, a, b, m[7], 0xf6bb4b60u);
    Round<23, h>(b, c, d, a, m[10], 0xbebfbc70u);
    Round<4, h>(a, b, c, d, m[13], 0x289b7ec6u);
    Round<11, h>(d, a, b, c, m[0], 0xeaa127fau);
    Round<16, h>(c, d, a, b, m[3], 0xd4ef3085u);
    Round<23, h>(b, c, d, a, m[6], 0x04881d05u);
    Round<4, h>(a, b, c, d, m[9], 0xd9d4d039u);
    Round<11, h>(d, a, b, c, m[12], 0xe6db99e5u);
    Round<16, h>(c, d, a, b, m[15], 0x1fa27cf8u);
    Round<23, h>(b, c, d, a, m[2], 0xc4ac5665u);
    // Pass four uses I, with shifts 6, 10, 15 and 21.
    Round<6, i>(a, b, c, d, m[0], 0xf4292244u);
    Round<10, i>(d, a, b, c, m[7], 0x432aff97u);
    Round<15, i>(c, d, a, b, m[14], 0xab9423a7u);
    Round<21, i>(b, c, d, a, m[5], 0xfc93a039u);
    Round<6, i>(a, b, c, d, m[12], 0x655b59c3u);
    Round<10, i>(d, a, b, c, m[3], 0x8f0ccc92u);
    Round<15, i>(c, d, a, b, m[10], 0xffeff47du);
    Round<21, i>(b, c, d, a, m[1], 0x85845dd1u);
    Round<6, i>(a, b, c, d, m[8], 0x6fa87e4fu);
    Round<10, i>(d, a, b, c, m[15], 0xfe2ce6e0u);
    Round<15, i>(c, d, a, b, m[6], 0xa3014314u);
    Round<21, i>(b, c, d, a, m[13], 0x4e0811a1u);
    Round<6, i>(a, b, c, d, m[4], 0xf7537e82u);
    Round<10, i>(d, a, b, c, m[11], 0xbd3af235u);
    Round<15, i>(c, d, a, b, m[2], 0x2ad7d2bbu);
    Round<21, i>(b, c, d, a, m[9], 0xeb86d391u);
    // Lane by lane, the new state is the old state plus the working variables. s is updated in
    // place so that the next block continues from it.
    s[0] = V::Add(s[0], a);
    s[1] = V::Add(s[1], b);
    s[2] = V::Add(s[2], c);
    s[3] = V::Add(s[3], d);
  }

  // The whole kernel: V::Load transposes one block of every lane into
  // sixteen vectors of message words.
  static inline void Run(uint32_t* state, const uint8_t* const* data, size_t blocks) {
    // Row w of state starts at state + w * kLanes. With four lanes, a is words 0..3 and b is words
    // 4..7, and lane k's a is state[k].
    T s[4];
    for (int w = 0; w < 4; ++w) s[w] = V::LoadState(state + w * V::kLanes);
    // With zero blocks, the state is loaded and stored back unchanged.
    for (size_t block = 0; block < blocks; ++block) {
      T m[16];
      // Each lane advances 64 bytes per block, so every data[k] must have blocks * 64 readable
      // bytes.
      V::Load(data, block * 64, m);
      Block(s, m);
    }
    for (int w = 0; w < 4; ++w) V::StoreState(state + w * V::kLanes, s[w]);
  }
};

}  // namespace
