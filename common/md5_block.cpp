#include "common/md5_block.h"

#include <cstring>

namespace {

// The four rounds' mixing functions of (b, c, d), as types so that every
// call inlines. Each gives the term that waits for b, the result of the
// round before, apart from the term that does not: G's two terms share no
// bit, so the sum is their "or" and c & ~d is ready early.
struct F {
  static uint32_t Early(uint32_t, uint32_t) { return 0; }
  // A bitwise choice: where b has a 1 the bit comes from c, otherwise from d.
  static uint32_t Late(uint32_t b, uint32_t c, uint32_t d) { return d ^ (b & (c ^ d)); }
};
struct G {
  static uint32_t Early(uint32_t c, uint32_t d) { return c & ~d; }
  static uint32_t Late(uint32_t b, uint32_t, uint32_t d) { return b & d; }
};
struct H {
  static uint32_t Early(uint32_t, uint32_t) { return 0; }
  static uint32_t Late(uint32_t b, uint32_t c, uint32_t d) { return b ^ (c ^ d); }
};
struct I {
  static uint32_t Early(uint32_t, uint32_t) { return 0; }
  static uint32_t Late(uint32_t b, uint32_t c, uint32_t d) { return c ^ (b | ~d); }
};

// One step adds the message word, the constant and the mixing term to a, rotates left by shift,
// then adds b. Shifts run from 4 to 23, so a >> (32 - shift) never shifts by the full 32 bits.
template <typename Mix>
inline void Round(Mix, uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word, uint32_t sine,
                  int shift) {
  a += word + sine + Mix::Early(c, d);
  a += Mix::Late(b, c, d);
  a = ((a << shift) | (a >> (32 - shift))) + b;
}

}  // namespace

namespace md5_block {

void Compress(uint32_t state[4], const uint8_t* data, size_t blocks) {
  uint32_t m[16];
  for (; blocks > 0; --blocks, data += 64) {
    for (int i = 0; i < 16; ++i) {
      const uint8_t* p = data + 4 * i;
      // Words are read little-endian whatever the host's byte order: bytes 01 02 03 04 give
      // 0x04030201.
      m[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    // Each step updates the next of a, d, c, b in turn, and the rotating argument order expresses
    // this without moving any values.
    Round(F(), a, b, c, d, m[0], 0xd76aa478u, 7);
    Round(F(), d, a, b, c, m[1], 0xe8c7b756u, 12);
    Round(F(), c, d, a, b, m[2], 0x242070dbu, 17);
    Round(F(), b, c, d, a, m[3], 0xc1bdceeeu, 22);
    Round(F(), a, b, c, d, m[4], 0xf57c0fafu, 7);
    Round(F(), d, a, b, c, m[5], 0x4787c62au, 12);
    Round(F(), c, d, a, b, m[6], 0xa8304613u, 17);
    Round(F(), b, c, d, a, m[7], 0xfd469501u, 22);
    Round(F(), a, b, c, d, m[8], 0x698098d8u, 7);
    Round(F(), d, a, b, c, m[9], 0x8b44f7afu, 12);
    Round(F(), c, d, a, b, m[10], 0xffff5bb1u, 17);
    Round(F(), b, c, d, a, m[11], 0x895cd7beu, 22);
    Round(F(), a, b, c, d, m[12], 0x6b901122u, 7);
    Round(F(), d, a, b, c, m[13], 0xfd987193u, 12);
    Round(F(), c, d, a, b, m[14], 0xa679438eu, 17);
    Round(F(), b, c, d, a, m[15], 0x49b40821u, 22);
    // From here the word index steps by 5 modulo 16, starting at 1.
    Round(G(), a, b, c, d, m[1], 0xf61e2562u, 5);
    Round(G(), d, a, b, c, m[6], 0xc040b340u, 9);
    Round(G(), c, d, a, b, m[11], 0x265e5a51u, 14);
    Round(G(), b, c, d, a, m[0], 0xe9b6c7aau, 20);
    Round(G(), a, b, c, d, m[5], 0xd62f105du, 5);
    Round(G(), d, a, b, c, m[10], 0x02441453u, 9);
    Round(G(), c, d, a, b, m[15], 0xd8a1e681u, 14);
    Round(G(), b, c, d, a, m[4], 0xe7d3fbc8u, 20);
    Round(G(), a, b, c, d, m[9], 0x21e1cde6u, 5);
    Round(G(), d, a, b, c, m[14], 0xc33707d6u, 9);
    Round(G(), c, d, a, b, m[3], 0xf4d50d87u, 14);
    Round(G(), b, c, d, a, m[8], 0x455a14edu, 20);
    Round(G(), a, b, c, d, m[13], 0xa9e3e905u, 5);
    Round(G(), d, a, b, c, m[2], 0xfcefa3f8u, 9);
    Round(G(), c, d, a, b, m[7], 0x676f02d9u, 14);
    Round(G(), b, c, d, a, m[12], 0x8d2a4c8au, 20);
    // The word index steps by 3 modulo 16, starting at 5.
    Round(H(), a, b, c, d, m[5], 0xfffa3942u, 4);
    Round(H(), d, a, b, c, m[8], 0x8771f681u, 11);
    Round(H(), c, d, a, b, m[11], 0x6d9d6122u, 16);
    Round(H(), b, c, d, a, m[14], 0xfde5380cu, 23);
    Round(H(), a, b, c, d, m[1], 0xa4beea44u, 4);
    Round(H(), d, a, b, c, m[4], 0x4bdecfa9u, 11);
    Round(H(), c, d, a, b, m[7], 0xf6bb4b60u, 16);
    Round(H(), b, c, d, a, m[10], 0xbebfbc70u, 23);
    Round(H(), a, b, c, d, m[13], 0x289b7ec6u, 4);
    Round(H(), d, a, b, c, m[0], 0xeaa127fau, 11);
    Round(H(), c, d, a, b, m[3], 0xd4ef3085u, 16);
    Round(H(), b, c, d, a, m[6], 0x04881d05u, 23);
    Round(H(), a, b, c, d, m[9], 0xd9d4d039u, 4);
    Round(H(), d, a, b, c, m[12], 0xe6db99e5u, 11);
    Round(H(), c, d, a, b, m[15], 0x1fa27cf8u, 16);
    Round(H(), b, c, d, a, m[2], 0xc4ac5665u, 23);
    // The word index steps by 7 modulo 16, starting at 0.
    Round(I(), a, b, c, d, m[0], 0xf4292244u, 6);
    Round(I(), d, a, b, c, m[7], 0x432aff97u, 10);
    Round(I(), c, d, a, b, m[14], 0xab9423a7u, 15);
    Round(I(), b, c, d, a, m[5], 0xfc93a039u, 21);
    Round(I(), a, b, c, d, m[12], 0x655b59c3u, 6);
    Round(I(), d, a, b, c, m[3], 0x8f0ccc92u, 10);
    Round(I(), c, d, a, b, m[10], 0xffeff47du, 15);
    Round(I(), b, c, d, a, m[1], 0x85845dd1u, 21);
    Round(I(), a, b, c, d, m[8], 0x6fa87e4fu, 6);
    Round(I(), d, a, b, c, m[15], 0xfe2ce6e0u, 10);
    Round(I(), c, d, a, b, m[6], 0xa3014314u, 15);
    Round(I(), b, c, d, a, m[13], 0x4e0811a1u, 21);
    Round(I(), a, b, c, d, m[4], 0xf7537e82u, 6);
    Round(I(), d, a, b, c, m[11], 0xbd3af235u, 10);
    Round(I(), c, d, a, b, m[2], 0x2ad7d2bbu, 15);
    Round(I(), b, c, d, a, m[9], 0xeb86d391u, 21);
    // Adding the working values back makes each block build on the state left by the one before.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
  }
}

size_t PadTail(const uint8_t* tail, size_t buffered, uint64_t length, uint8_t out[128]) {
  // The 0x80 byte and the 8-byte length need 9 bytes. So 55 buffered bytes still fit one block (55
  // + 1 + 8 = 64), while 56 need a second.
  const size_t blocks = buffered < 56 ? 1 : 2;
  // Zeroing first fills every byte between the 0x80 marker and the length field.
  std::memset(out, 0, blocks * 64);
  std::memcpy(out, tail, buffered);
  out[buffered] = 0x80;
  // The bit count wraps modulo 2^64, which only matters from 2^61 bytes on. For example, 3 bytes
  // give 24, stored as 0x18 followed by seven zero bytes.
  const uint64_t bits = length * 8;
  for (int i = 0; i < 8; ++i) out[blocks * 64 - 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
  return blocks;
}

void Hex(const uint32_t state[4], char out[32]) {
  static const char digits[] = "0123456789abcdef";
  for (int w = 0; w < 4; ++w) {
    for (int i = 0; i < 4; ++i) {
      // Each word is printed least significant byte first, with the high digit before the low one:
      // 0x67452301 prints as 01234567.
      const uint8_t byte = static_cast<uint8_t>(state[w] >> (8 * i));
      out[8 * w + 2 * i] = digits[byte >> 4];
      out[8 * w + 2 * i + 1] = digits[byte & 15];
    }
  }
}

}  // namespace md5_block
