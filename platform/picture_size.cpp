/*
 * Reads width and height straight from PNG, BMP, GIF or JPEG header bytes with small endian
 * readers, so that PictureSizeAllowed can refuse oversized pictures before any decoder runs.
 * Formats it cannot read count as allowed.
 */
#include "platform/picture_size.h"

namespace platform {
namespace {

uint32_t Big16(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 8 | static_cast<uint8_t>(b[at + 1]);
}
uint32_t Big32(std::string_view b, size_t at) { return Big16(b, at) << 16 | Big16(b, at + 2); }
uint32_t Little16(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 | static_cast<uint8_t>(b[at]);
}
uint32_t Little32(std::string_view b, size_t at) { return Little16(b, at + 2) << 16 | Little16(b, at); }

// Walks the JPEG segments to the first start-of-frame marker.
bool JpegSize(std::string_view b, uint32_t& width, uint32_t& height) {
  size_t at = 2;
  while (at + 4 <= b.size()) {
    if (static_cast<uint8_t>(b[at]) != 0xFF) return false;
    const uint8_t marker = static_cast<uint8_t>(b[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    // C0–CF are the start-of-frame markers except C4, C8 and CC, which share the range but carry
    // no frame size.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > b.size()) return false;
      // FF, the marker, two length bytes and a one-byte precision come first, so height sits at
      // at+5 and width at at+7.
      height = Big16(b, at + 5);
      width = Big16(b, at + 7);
      return true;
    }
    at += 2 + Big16(b, at + 2);
  }
  return false;
}

}  // namespace

bool PictureSize(std::string_view b, uint32_t& width, uint32_t& height) {
  if (b.size() >= 24 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) {
    width = Big32(b, 16);
    height = Big32(b, 20);
    return true;
  }
  if (b.size() >= 26 && b.substr(0, 2) == "BM") {
    if (Little32(b, 14) == 12) {  // the old core header: 16-bit sizes
      width = Little16(b, 18);
      height = Little16(b, 20);
    } else {
      width = Little32(b, 18);
      const int32_t rows = static_cast<int32_t>(Little32(b, 22));  // negative: top row first
      // A top-down bitmap stores -736 for 736 rows. Negating in unsigned arithmetic also turns
      // INT32_MIN into 2147483648 without overflow.
      height = rows < 0 ? 0u - static_cast<uint32_t>(rows) : static_cast<uint32_t>(rows);
    }
    return true;
  }
  if (b.size() >= 10 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) {
    width = Little16(b, 6);
    height = Little16(b, 8);
    return true;
  }
  if (b.size() >= 4 && static_cast<uint8_t>(b[0]) == 0xFF && static_cast<uint8_t>(b[1]) == 0xD8)
    return JpegSize(b, width, height);
  return false;
}

bool PictureSizeAllowed(std::string_view file) {
  uint32_t width = 0, height = 0;
  if (!PictureSize(file, width, height)) return true;
  // The product is taken in 64 bits because two 32-bit fields can overflow 32 bits. For example,
  // 65535 x 65535 exceeds kMaxPicturePixels and is refused.
  return static_cast<uint64_t>(width) * height <= kMaxPicturePixels;
}

}  // namespace platform
