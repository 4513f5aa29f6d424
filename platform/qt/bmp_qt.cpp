// Qt's BMP reader and the file checks of platform/bmp_file.h.
#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/bmp_file.h"
#include "platform/qt/qt_internal.h"

namespace platform::qt {
namespace {

// Wraps the array's bytes without copying, with the length taken from size(), so zero bytes inside
// the file stay in the view; the view is valid only while the QByteArray lives.
std::string_view View(const QByteArray& bytes) {
  return std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

bool BmpPixelsMissing(const QByteArray& file) { return bmp::PixelsCutShort(View(file)); }

// When bmp::StoredAlpha yields an alpha plane for the image's width and height, the image becomes
// ARGB32 with each pixel's top byte taken from that plane; otherwise it returns false and leaves
// the image as it was.
bool RestoreBmpAlpha(const QByteArray& file, QImage& image) {
  std::vector<uint8_t> alpha;
  if (!bmp::StoredAlpha(View(file), image.width(), image.height(), alpha)) return false;
  QImage withAlpha = image.convertToFormat(QImage::Format_ARGB32);
  const int width = withAlpha.width();
  for (int y = 0; y < withAlpha.height(); ++y) {
    auto* out = reinterpret_cast<QRgb*>(withAlpha.scanLine(y));
    // The plane is row after row with no padding, so row y starts at y * width.
    const uint8_t* row = alpha.data() + static_cast<size_t>(y) * width;
    // The colour bits are kept and only the alpha byte is replaced: 0xFF102030 with a stored 0x80
    // becomes 0x80102030.
    for (int x = 0; x < width; ++x) out[x] = (out[x] & 0x00FFFFFFu) | static_cast<QRgb>(row[x]) << 24;
  }
  image = std::move(withAlpha);
  return true;
}

}  // namespace platform::qt
