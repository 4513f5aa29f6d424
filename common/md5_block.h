// The MD5 compression function (RFC 1321) over whole 64-byte blocks, shared
// by every single-stream MD5 of the launcher and by the lanes' scalar path.
#pragma once

#include <cstddef>
#include <cstdint>

namespace md5_block {

constexpr uint32_t kInitial[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// Folds `blocks` consecutive 64-byte blocks at `data` into `state`.
void Compress(uint32_t state[4], const uint8_t* data, size_t blocks);

// The padding after `length` bytes whose last `buffered` (< 64) are in
// `tail`: writes one or two final blocks into `out` and returns how many.
size_t PadTail(const uint8_t* tail, size_t buffered, uint64_t length, uint8_t out[128]);

// 32 lower-case hex digits of a final state.
void Hex(const uint32_t state[4], char out[32]);

}  // namespace md5_block
