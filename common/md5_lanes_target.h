// Switches the instruction set on for the code between MD5_LANES_TARGET_BEGIN
// and MD5_LANES_TARGET_END, so that a kernel file can be built for a set the
// rest of the program must not assume. The kernels are chosen at run time.
#pragma once

#if defined(__clang__)
#define MD5_LANES_PRAGMA(text) _Pragma(#text)
#define MD5_LANES_TARGET_BEGIN(set) \
  MD5_LANES_PRAGMA(clang attribute push(__attribute__((target(set))), apply_to = function))
#define MD5_LANES_TARGET_END MD5_LANES_PRAGMA(clang attribute pop)
#elif defined(__GNUC__)
#define MD5_LANES_PRAGMA(text) _Pragma(#text)
#define MD5_LANES_TARGET_BEGIN(set) MD5_LANES_PRAGMA(GCC push_options) MD5_LANES_PRAGMA(GCC target(set))
#define MD5_LANES_TARGET_END MD5_LANES_PRAGMA(GCC pop_options)
#endif

// SSE2 on every x86. The wider sets everywhere but 64-bit Windows, where
// GCC cannot realign the stack for 32- and 64-byte vectors it spills; on
// 32-bit x86 it realigns it.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define MD5_LANES_HAVE_SSE2 1
#endif
#if (defined(__i386__) || (defined(__x86_64__) && !defined(_WIN32))) && defined(__GNUC__)
#define MD5_LANES_HAVE_AVX 1
#endif
