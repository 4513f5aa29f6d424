// Pictures: read once and kept premultiplied, the form the canvas draws fastest.
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <cstdio>

#include "platform/picture_size.h"
#include "platform/qt/qt_internal.h"

namespace platform {
namespace {

// Larger files are not the window's pictures; refusing them bounds memory.
constexpr qint64 kMaxPictureBytes = 64ll << 20;

class QtPicture final : public Picture {
 public:
  explicit QtPicture(QImage image) : image_(std::move(image)) {}
  int Width() const override { return image_.width(); }
  int Height() const override { return image_.height(); }
  const QImage& image() const { return image_; }

 private:
  QImage image_;
};

}  // namespace

const QImage& qt::ImageOf(const Picture& picture) { return static_cast<const QtPicture&>(picture).image(); }

std::unique_ptr<Picture> LoadPicture(const std::string& path) {
  QString native = qt::ToQtPath(path);
  QFile file(native);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "picture %s: cannot open it (%s)\n", native.toUtf8().constData(),
                 file.errorString().toUtf8().constData());
    return nullptr;
  }
  if (file.size() > kMaxPictureBytes) {
    std::fprintf(stderr, "picture %s: %lld bytes is too large for a picture\n", native.toUtf8().constData(),
                 static_cast<long long>(file.size()));
    return nullptr;
  }
  QByteArray bytes = file.readAll();
  if (qt::BmpPixelsMissing(bytes)) {
    std::fprintf(stderr, "picture %s: the file ends before its pixels do\n", native.toUtf8().constData());
    return nullptr;
  }
  if (!PictureSizeAllowed(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))) {
    std::fprintf(stderr, "picture %s: its header states more than %llu pixels\n", native.toUtf8().constData(),
                 static_cast<unsigned long long>(kMaxPicturePixels));
    return nullptr;
  }
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  // The content decides the format, not the name's extension.
  QImageReader reader(&buffer);
  // Formats whose size the header check does not read stop here instead.
  reader.setAllocationLimit(static_cast<int>(kMaxPicturePixels * 4 >> 20));
  QImage image = reader.read();
  if (image.isNull()) {
    std::fprintf(stderr, "picture %s: not a picture Qt can read (%s)\n", native.toUtf8().constData(),
                 reader.errorString().toUtf8().constData());
    return nullptr;
  }
  qt::RestoreBmpAlpha(bytes, image);
  return std::make_unique<QtPicture>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

}  // namespace platform
