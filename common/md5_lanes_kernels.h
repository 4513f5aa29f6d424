// The lane kernels behind common/md5_lanes.h, one per instruction set, each
// in its own file compiled for that set only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace md5_lanes_kernels {

// Folds `blocks` blocks of each lane into `state`: four rows (a, b, c, d)
// of one word per lane. Lane k reads data[k], data[k] + 64, ...
using Kernel = void (*)(uint32_t* state, const uint8_t* const* data, size_t blocks);

// Null when this build cannot compile the kernel.
Kernel Sse2();
Kernel Avx2();
Kernel Avx512();

}  // namespace md5_lanes_kernels
