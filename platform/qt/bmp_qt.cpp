// What Qt's BMP reader lets pass: the alpha of 32-bit BMPs that image editors
// write without bit masks, and pixel data cut short.
#include <QByteArray>
#include <QImage>
#include <cstdint>

#include "platform/qt/qt_internal.h"

namespace platform::qt {
namespace {

uint32_t Le32(const QByteArray& b, int at) {
  auto u = [&](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])); };
  return u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
}

uint16_t Le16(const QByteArray& b, int at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

}  // namespace

bool BmpPixelsMissing(const QByteArray& file) {
  if (file.size() < 14 + 40 || file[0] != 'B' || file[1] != 'M') return false;
  uint32_t compression = Le32(file, 30);
  if (compression != 0 && compression != 3) return false;  // run-length data has no fixed size
  int64_t width = static_cast<int32_t>(Le32(file, 18));
  int64_t height = static_cast<int32_t>(Le32(file, 22));
  int64_t bitCount = Le16(file, 28);
  if (width <= 0) return false;
  const int64_t rows = height < 0 ? -height : height;
  // Sizes no file of the launcher's could hold pixels for (and whose product
  // would not fit in 64 bits).
  if (width > (1 << 24) || rows > (1 << 24)) return true;
  int64_t rowBytes = (width * bitCount + 31) / 32 * 4;
  int64_t needed = static_cast<int64_t>(Le32(file, 10)) + rowBytes * rows;
  return needed > file.size();
}

bool RestoreBmpAlpha(const QByteArray& file, QImage& image) {
  constexpr int kHeaders = 14 + 40;
  if (file.size() < kHeaders || file[0] != 'B' || file[1] != 'M') return false;
  uint32_t dataOffset = Le32(file, 10);
  int32_t width = static_cast<int32_t>(Le32(file, 18));
  int32_t height = static_cast<int32_t>(Le32(file, 22));
  uint16_t bitCount = Le16(file, 28);
  uint32_t compression = Le32(file, 30);
  if (bitCount != 32 || compression != 0 || width <= 0 || height == 0) return false;
  if (width != image.width() || (height < 0 ? -static_cast<int64_t>(height) : height) != image.height()) {
    return false;
  }
  bool topDown = height < 0;
  int64_t rows = image.height();
  int64_t rowBytes = static_cast<int64_t>(width) * 4;
  if (dataOffset < kHeaders || static_cast<int64_t>(dataOffset) + rowBytes * rows > file.size()) return false;
  const uint8_t* data = reinterpret_cast<const uint8_t*>(file.constData()) + dataOffset;

  // All zero: a plain picture that only pads to 32 bits; it stays opaque.
  bool anyAlpha = false;
  for (int64_t i = 3; i < rowBytes * rows && !anyAlpha; i += 4) anyAlpha = data[i] != 0;
  if (!anyAlpha) return false;

  QImage withAlpha = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < withAlpha.height(); ++y) {
    const uint8_t* row = data + (topDown ? y : rows - 1 - y) * rowBytes;
    auto* out = reinterpret_cast<QRgb*>(withAlpha.scanLine(y));
    for (int x = 0; x < width; ++x) out[x] = (out[x] & 0x00FFFFFFu) | static_cast<QRgb>(row[x * 4 + 3]) << 24;
  }
  image = std::move(withAlpha);
  return true;
}

}  // namespace platform::qt
