/*
 * Reads little-endian fields of a BMP's file header and 40-byte info header straight from the
 * bytes. IsBmp guards the fixed offsets, PixelsCutShort compares where the pixel data ends with
 * the file size, and StoredAlpha gathers each 32-bit pixel's fourth byte top row first.
 */
#include "platform/bmp_file.h"

namespace platform::bmp {
namespace {

// 14-byte file header plus 40-byte info header; every field read below ends at byte 34, inside
// them.
constexpr int64_t kHeaders = 14 + 40;

uint32_t Le32(std::string_view b, size_t at) {
  auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])); };
  return u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
}

uint16_t Le16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

bool IsBmp(std::string_view file) {
  return static_cast<int64_t>(file.size()) >= kHeaders && file[0] == 'B' && file[1] == 'M';
}

}  // namespace

bool PixelsCutShort(std::string_view file) {
  if (!IsBmp(file)) return false;
  uint32_t compression = Le32(file, 30);
  if (compression != 0 && compression != 3) return false;  // run-length data has no fixed size
  int64_t width = static_cast<int32_t>(Le32(file, 18));
  int64_t height = static_cast<int32_t>(Le32(file, 22));
  int64_t bitCount = Le16(file, 28);
  // A non-positive width is never reported as cut short.
  if (width <= 0) return false;
  const int64_t rows = height < 0 ? -height : height;
  // Sizes no file of the launcher's could hold pixels for (and whose product
  // would not fit in 64 bits).
  if (width > (1 << 24) || rows > (1 << 24)) return true;
  // Rows pad to four bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12.
  int64_t rowBytes = (width * bitCount + 31) / 32 * 4;
  int64_t needed = static_cast<int64_t>(Le32(file, 10)) + rowBytes * rows;
  return needed > static_cast<int64_t>(file.size());
}

bool StoredAlpha(std::string_view file, int width, int height, std::vector<uint8_t>& alpha) {
  alpha.clear();
  if (!IsBmp(file) || width <= 0 || height <= 0) return false;
  uint32_t dataOffset = Le32(file, 10);
  int32_t fileWidth = static_cast<int32_t>(Le32(file, 18));
  int32_t fileHeight = static_cast<int32_t>(Le32(file, 22));
  if (Le16(file, 28) != 32 || Le32(file, 30) != 0) return false;
  if (fileWidth != width || (fileHeight < 0 ? -static_cast<int64_t>(fileHeight) : fileHeight) != height) {
    return false;
  }
  const bool topDown = fileHeight < 0;
  const int64_t rowBytes = static_cast<int64_t>(width) * 4;
  // A data offset inside the headers, or rows running past the file's end, rejects the file.
  if (dataOffset < kHeaders ||
      static_cast<int64_t>(dataOffset) + rowBytes * height > static_cast<int64_t>(file.size())) {
    return false;
  }
  const auto* data = reinterpret_cast<const uint8_t*>(file.data()) + dataOffset;

  bool anyAlpha = false;
  // i starts at 3, pixel 0's fourth byte, and the loop stops at the first non-zero one.
  for (int64_t i = 3; i < rowBytes * height && !anyAlpha; i += 4) anyAlpha = data[i] != 0;
  if (!anyAlpha) return false;

  alpha.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    // A positive height stores the bottom row first, so output row y reads stored row height - 1 -
    // y.
    const uint8_t* row = data + (topDown ? y : height - 1 - y) * rowBytes;
    for (int x = 0; x < width; ++x) alpha[static_cast<size_t>(y) * width + x] = row[x * 4 + 3];
  }
  return true;
}

}  // namespace platform::bmp
