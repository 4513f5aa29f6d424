// The window's picture: a premultiplied 32-bit image that everything is
// drawn onto with source-over.
#include <QFont>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/qt/qt_internal.h"

namespace platform {
namespace {

// A zero or negative width or height gives an empty QRect.
QRect ToQRect(const Rect& r) { return QRect(r.x, r.y, r.width, r.height); }

// The value is read as non-premultiplied 0xAARRGGBB.
QColor ToQColor(Argb colour) { return QColor::fromRgba(colour); }

// The launcher's sizes are points on a 96-dpi screen; its coordinates assume
// the pixel sizes that gives.
int PixelSize(double pointSize) {
  // At 96 pixels per 72 points, 9 points gives 12 pixels and 7.5 gives 10; sizes that round to 0
  // become 1.
  return std::max(1, static_cast<int>(std::lround(pointSize * 96.0 / 72.0)));
}

QFont ToQFont(const Font& font) {
  QFont f;
  // Han glyphs missing from the named family come from a Simplified Chinese
  // font, not from whatever CJK font the locale prefers.
  f.setFamilies(
      {qt::ToQString(font.family), QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC")});
  f.setPixelSize(PixelSize(font.pointSize));
  f.setBold(font.bold);
  return f;
}

Qt::Alignment ToQtAlignment(TextAlign align) {
  switch (align) {
    case TextAlign::Left:
      return Qt::AlignLeft;
    case TextAlign::Centre:
      return Qt::AlignHCenter;
    case TextAlign::Right:
      return Qt::AlignRight;
  }
  // Reached only by a value outside the three cases.
  return Qt::AlignLeft;
}

// Owns the picture's image; qt::ImageOf reaches it through an unchecked static_cast, so every
// Canvas handed there must be one of these.
class QtCanvas final : public Canvas {
 public:
  // A width or height of 0 gives a null image, on which every drawing method below returns at
  // once.
  QtCanvas(int width, int height) : image_(width, height, QImage::Format_ARGB32_Premultiplied) {
    image_.fill(Qt::transparent);
  }
  int Width() const override { return image_.width(); }
  int Height() const override { return image_.height(); }
  const QImage& image() const { return image_; }

  // Replaces every pixel, alpha included, whereas Fill paints with the painter's default
  // source-over, so a translucent colour there blends with what is already drawn.
  void Clear(Argb colour) override { image_.fill(ToQColor(colour)); }

  void Fill(const Rect& area, Argb colour) override {
    if (area.width <= 0 || area.height <= 0 || image_.isNull()) return;
    QPainter p(&image_);
    p.fillRect(ToQRect(area), ToQColor(colour));
  }

  void DrawPicture(const Picture& picture, const Rect& destination) override {
    const QImage& source = qt::ImageOf(picture);
    if (source.isNull() || destination.width <= 0 || destination.height <= 0 || image_.isNull()) return;
    QPainter p(&image_);
    // Same size as the destination: drawn pixel for pixel at its corner, with no scaling.
    if (source.size() == QSize(destination.width, destination.height)) {
      p.drawImage(QPoint(destination.x, destination.y), source);
      return;
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(ToQRect(destination), source);
  }

  void DrawPicturePart(const Picture& picture, const Rect& source, const Rect& destination) override {
    const QImage& image = qt::ImageOf(picture);
    if (image.isNull() || source.width <= 0 || source.height <= 0 || destination.width <= 0 ||
        destination.height <= 0 || image_.isNull()) {
      return;
    }
    QRect wanted = ToQRect(source);
    // The requested part is clipped to the picture; a source at x -5 and width 20 leaves a part at
    // x 0 and width 15.
    QRect part = wanted & image.rect();
    if (part.isEmpty()) return;
    QPainter p(&image_);
    if (wanted.size() == QSize(destination.width, destination.height)) {
      // The part is shifted by what was clipped off: in that example it lands 5 pixels right of
      // destination.x.
      p.drawImage(QPoint(destination.x + part.x() - wanted.x(), destination.y + part.y() - wanted.y()), image,
                  part);
      return;
    }
    // The part of the destination that the picture's part of `source` maps to.
    double sx = static_cast<double>(destination.width) / source.width;
    double sy = static_cast<double>(destination.height) / source.height;
    QRectF target(destination.x + (part.x() - wanted.x()) * sx, destination.y + (part.y() - wanted.y()) * sy,
                  part.width() * sx, part.height() * sy);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A copy, so that smoothing never samples the pixels beside the part.
    p.drawImage(target, image.copy(part));
  }

  void DrawText(const std::string& text, const Font& font, Argb colour, const Rect& box,
                TextAlign align) override {
    if (text.empty() || box.width <= 0 || box.height <= 0 || image_.isNull()) return;
    qt::EnsureApplication();
    QPainter p(&image_);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The clip keeps glyphs that run past the box from spilling outside it.
    p.setClipRect(ToQRect(box));
    p.setFont(ToQFont(font));
    p.setPen(ToQColor(colour));
    // One line, always from the box's top; only the horizontal alignment comes from align.
    p.drawText(ToQRect(box), static_cast<int>(Qt::AlignTop | Qt::TextSingleLine | ToQtAlignment(align)),
               qt::ToQString(text));
  }

  Argb PixelAt(int x, int y) const override {
    // Points outside the image read as 0.
    if (!image_.valid(x, y)) return 0;
    // The image stores premultiplied pixels; unpremultiplying returns a colour in the same form
    // that Clear and Fill take.
    return qUnpremultiply(image_.pixel(x, y));
  }

  bool SavePng(const std::string& path) const override {
    QString native = qt::ToQtPath(path);
    // On failure the native path goes to stderr and false is returned.
    if (!image_.save(native, "PNG")) {
      std::fprintf(stderr, "canvas: cannot write the picture to %s\n", native.toUtf8().constData());
      return false;
    }
    return true;
  }

 private:
  QImage image_;
};

}  // namespace

const QImage& qt::ImageOf(const Canvas& canvas) { return static_cast<const QtCanvas&>(canvas).image(); }

std::unique_ptr<Canvas> CreateCanvas(int width, int height) {
  // Negative sizes are clamped to 0, which gives a null image that every drawing call skips.
  auto canvas = std::make_unique<QtCanvas>(std::max(width, 0), std::max(height, 0));
  // Drawing on an empty canvas does nothing.
  if (canvas->image().isNull()) std::fprintf(stderr, "canvas: no picture of %d x %d\n", width, height);
  return canvas;
}

}  // namespace platform
