// Pixel arithmetic shared by the GDI+ canvas, pictures and PNG writer, with
// one rounding everywhere so that a premultiplied pixel survives being read
// back, written and loaded again unchanged.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
// gdiplus.h expects min and max, which NOMINMAX takes away.
using std::max;
using std::min;
#include <gdiplus.h>

#include "platform/canvas.h"

namespace platform::win32 {

inline uint32_t Premultiply(Argb colour) {
  const uint32_t a = colour >> 24;
  if (a == 0xFF) return colour;
  if (a == 0) return 0;
  auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
  return a << 24 | mul(colour >> 16 & 0xFF) << 16 | mul(colour >> 8 & 0xFF) << 8 | mul(colour & 0xFF);
}

inline Argb Unpremultiply(uint32_t pixel) {
  const uint32_t a = pixel >> 24;
  if (a == 0xFF) return pixel;
  if (a == 0) return 0;
  auto div = [a](uint32_t c) { return std::min<uint32_t>(0xFF, (c * 255 + a / 2) / a); };
  return a << 24 | div(pixel >> 16 & 0xFF) << 16 | div(pixel >> 8 & 0xFF) << 8 | div(pixel & 0xFF);
}

// Both premultiplied.
inline uint32_t SourceOver(uint32_t source, uint32_t destination) {
  const uint32_t keep = 0xFF - (source >> 24);
  if (keep == 0) return source;
  if (keep == 0xFF) return destination;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t c = (source >> shift & 0xFF) + ((destination >> shift & 0xFF) * keep + 127) / 255;
    out |= std::min<uint32_t>(c, 0xFF) << shift;
  }
  return out;
}

}  // namespace platform::win32
