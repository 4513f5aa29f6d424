// The window's picture: a premultiplied BGRA buffer that everything is drawn
// onto with source-over. Fills and unscaled pictures are blended here, pixel
// for pixel; GDI+ scales pictures and draws text into the same buffer.
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32/screen/gdiplus_pixels.h"
#include "platform/win32/screen/screen_win32.h"

namespace platform {
namespace {

// The launcher's sizes are points on a 96-dpi screen.
constexpr double kPixelsPerPoint = 96.0 / 72.0;

Rect Intersected(const Rect& a, const Rect& b) {
  int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  int right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

bool IsEmpty(const Rect& r) { return r.width <= 0 || r.height <= 0; }

// A picture's pixels: premultiplied, `stride` pixels from one row to the next.
struct PixelView {
  const uint32_t* pixels = nullptr;
  int stride = 0;
};

// The picture's bitmap holds its own buffer in the canvas's format: locking
// it reads that buffer.
class LockedPicture {
 public:
  LockedPicture(const Picture& picture, const Rect& part) : bitmap_(win32::BitmapOf(picture)) {
    Gdiplus::Rect area(part.x, part.y, part.width, part.height);
    locked_ =
        bitmap_.LockBits(&area, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data_) == Gdiplus::Ok;
  }
  ~LockedPicture() {
    if (locked_) bitmap_.UnlockBits(&data_);
  }
  LockedPicture(const LockedPicture&) = delete;
  LockedPicture& operator=(const LockedPicture&) = delete;
  bool ok() const { return locked_; }
  PixelView view() const { return {static_cast<const uint32_t*>(data_.Scan0), data_.Stride / 4}; }

 private:
  Gdiplus::Bitmap& bitmap_;
  Gdiplus::BitmapData data_{};
  bool locked_ = false;
};

// The first family that exists of the named one and the fallbacks; looked up
// once per name, as GDI+ lists the system's fonts for every lookup.
const Gdiplus::FontFamily* FamilyFor(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<Gdiplus::FontFamily>> families;
  std::lock_guard<std::mutex> lock(mutex);
  std::unique_ptr<Gdiplus::FontFamily>& found = families[name];
  if (found) return found.get();
  // Han glyphs come from a Simplified Chinese font when the named one is
  // missing, not from whatever CJK font the system prefers.
  for (const std::wstring& candidate :
       {win32::WideText(name), std::wstring(L"Microsoft YaHei"), std::wstring(L"Noto Sans CJK SC")}) {
    if (candidate.empty()) continue;
    auto family = std::make_unique<Gdiplus::FontFamily>(candidate.c_str());
    if (family->GetLastStatus() == Gdiplus::Ok && family->IsAvailable()) {
      found = std::move(family);
      return found.get();
    }
  }
  const Gdiplus::FontFamily* sans = Gdiplus::FontFamily::GenericSansSerif();
  if (sans) found.reset(sans->Clone());
  return found.get();
}

class GdiplusCanvas final : public Canvas {
 public:
  GdiplusCanvas(int width, int height)
      : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, 0u) {}
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  const uint32_t* pixels() const { return pixels_.data(); }
  uint32_t* pixels() { return pixels_.data(); }

  void Clear(Argb colour) override { std::fill(pixels_.begin(), pixels_.end(), win32::Premultiply(colour)); }

  void Fill(const Rect& area, Argb colour) override {
    Rect inside = Intersected(area, {0, 0, width_, height_});
    if (IsEmpty(inside)) return;
    const uint32_t source = win32::Premultiply(colour);
    for (int y = inside.y; y < inside.y + inside.height; ++y) {
      uint32_t* row = Row(y);
      for (int x = inside.x; x < inside.x + inside.width; ++x) row[x] = win32::SourceOver(source, row[x]);
    }
  }

  void DrawPicture(const Picture& picture, const Rect& destination) override {
    DrawPicturePart(picture, {0, 0, picture.Width(), picture.Height()}, destination);
  }

  void DrawPicturePart(const Picture& picture, const Rect& source, const Rect& destination) override {
    if (IsEmpty(source) || IsEmpty(destination) || pixels_.empty()) return;
    const Rect part = Intersected(source, {0, 0, picture.Width(), picture.Height()});
    if (IsEmpty(part)) return;
    if (source.width == destination.width && source.height == destination.height) {
      Blend(picture, part, destination.x + part.x - source.x, destination.y + part.y - source.y);
      return;
    }
    // The part of the destination that the picture's part of `source` maps to.
    const double sx = static_cast<double>(destination.width) / source.width;
    const double sy = static_cast<double>(destination.height) / source.height;
    Gdiplus::RectF target(static_cast<Gdiplus::REAL>(destination.x + (part.x - source.x) * sx),
                          static_cast<Gdiplus::REAL>(destination.y + (part.y - source.y) * sy),
                          static_cast<Gdiplus::REAL>(part.width * sx),
                          static_cast<Gdiplus::REAL>(part.height * sy));
    DrawScaled(picture, part, target);
  }

  void DrawText(const std::string& text, const Font& font, Argb colour, const Rect& box,
                TextAlign align) override {
    if (text.empty() || IsEmpty(box) || !Surface()) return;
    const Gdiplus::FontFamily* family = FamilyFor(font.family);
    if (!family) return;
    const auto size = static_cast<Gdiplus::REAL>((font.pointSize > 0 ? font.pointSize : 1) * kPixelsPerPoint);
    // A family without a bold face is drawn regular.
    const bool bold = font.bold && family->IsStyleAvailable(Gdiplus::FontStyleBold);
    Gdiplus::Font gdiFont(family, size, bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular,
                          Gdiplus::UnitPixel);
    if (gdiFont.GetLastStatus() != Gdiplus::Ok) return;

    // Typographic: no padding beside the text, so that alignment is to the
    // box's edges. Laid out from a point, not in the box: a line wider than
    // the box is then cut at its edges, not left out.
    Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
    format.SetFormatFlags(
        (format.GetFormatFlags() | Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsNoClip) &
        ~Gdiplus::StringFormatFlagsLineLimit);
    format.SetTrimming(Gdiplus::StringTrimmingNone);

    Gdiplus::Graphics graphics(bitmap_.get());
    graphics.SetClip(Gdiplus::Rect(box.x, box.y, box.width, box.height));
    graphics.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
    // Grey-scale, fitted to the pixel grid as small interface text is:
    // ClearType's coloured fringes assume an opaque background.
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    const std::wstring wide = win32::WideText(text);
    const auto length = static_cast<INT>(wide.size());
    Gdiplus::RectF extent;
    graphics.MeasureString(wide.c_str(), length, &gdiFont, Gdiplus::PointF(0, 0), &format, &extent);
    double x = box.x;
    if (align == TextAlign::Centre) x += (box.width - extent.Width) / 2;
    if (align == TextAlign::Right) x += box.width - extent.Width;
    Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
    graphics.DrawString(
        wide.c_str(), length, &gdiFont,
        Gdiplus::PointF(static_cast<Gdiplus::REAL>(std::floor(x + 0.5)), static_cast<Gdiplus::REAL>(box.y)),
        &format, &brush);
  }

  Argb PixelAt(int x, int y) const override {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return win32::Unpremultiply(pixels_[static_cast<size_t>(y) * width_ + x]);
  }

  bool SavePng(const std::string& path) const override {
    return win32::WritePng(path, pixels_.data(), width_, height_);
  }

 private:
  uint32_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }

  // The bitmap over the buffer, for GDI+ to draw into; made on first use.
  Gdiplus::Bitmap* Surface() {
    if (bitmap_) return bitmap_.get();
    if (pixels_.empty() || !win32::EnsureGdiplus()) return nullptr;
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(width_, height_, width_ * 4, PixelFormat32bppPARGB,
                                                    reinterpret_cast<BYTE*>(pixels_.data()));
    if (bitmap->GetLastStatus() != Gdiplus::Ok) {
      std::fprintf(stderr, "canvas: GDI+ cannot draw on %d x %d pixels\n", width_, height_);
      return nullptr;
    }
    bitmap->SetResolution(96, 96);
    bitmap_ = std::move(bitmap);
    return bitmap_.get();
  }

  // `part` of the picture at its own size with its top left at (x, y).
  void Blend(const Picture& picture, const Rect& part, int x, int y) {
    const Rect target = Intersected({x, y, part.width, part.height}, {0, 0, width_, height_});
    if (IsEmpty(target)) return;
    const Rect read{part.x + target.x - x, part.y + target.y - y, target.width, target.height};
    LockedPicture locked(picture, read);
    if (!locked.ok()) return;
    const PixelView source = locked.view();
    for (int row = 0; row < target.height; ++row) {
      const uint32_t* from = source.pixels + static_cast<ptrdiff_t>(row) * source.stride;
      uint32_t* to = Row(target.y + row) + target.x;
      for (int i = 0; i < target.width; ++i) to[i] = win32::SourceOver(from[i], to[i]);
    }
  }

  void DrawScaled(const Picture& picture, const Rect& part, const Gdiplus::RectF& target) {
    if (!Surface()) return;
    Gdiplus::Bitmap* image = &win32::BitmapOf(picture);
    // A copy of a part, so that smoothing never samples the pixels beside it.
    std::vector<uint32_t> copy;
    std::unique_ptr<Gdiplus::Bitmap> partBitmap;
    if (part.width != picture.Width() || part.height != picture.Height()) {
      LockedPicture locked(picture, part);
      if (!locked.ok()) return;
      const PixelView source = locked.view();
      copy.resize(static_cast<size_t>(part.width) * part.height);
      for (int row = 0; row < part.height; ++row) {
        const uint32_t* from = source.pixels + static_cast<ptrdiff_t>(row) * source.stride;
        std::copy(from, from + part.width, copy.begin() + static_cast<ptrdiff_t>(row) * part.width);
      }
      partBitmap =
          std::make_unique<Gdiplus::Bitmap>(part.width, part.height, part.width * 4, PixelFormat32bppPARGB,
                                            reinterpret_cast<BYTE*>(copy.data()));
      image = partBitmap.get();
    }
    Gdiplus::Graphics graphics(bitmap_.get());
    graphics.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
    // Pixel centres map to pixel centres, as Qt's smooth scaling does.
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    // Mirrored beyond its edges: the filter sees the edge's own colour there,
    // not transparency (a halo) nor another part of the picture.
    Gdiplus::ImageAttributes attributes;
    attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    graphics.DrawImage(image, target, 0, 0, static_cast<Gdiplus::REAL>(part.width),
                       static_cast<Gdiplus::REAL>(part.height), Gdiplus::UnitPixel, &attributes);
  }

  int width_, height_;
  std::vector<uint32_t> pixels_;
  std::unique_ptr<Gdiplus::Bitmap> bitmap_;  // over pixels_
};

}  // namespace

const uint32_t* win32::PixelsOf(const Canvas& canvas) {
  return static_cast<const GdiplusCanvas&>(canvas).pixels();
}

uint32_t* win32::MutablePixelsOf(Canvas& canvas) { return static_cast<GdiplusCanvas&>(canvas).pixels(); }

std::unique_ptr<Canvas> CreateCanvas(int width, int height) {
  // Drawing on an empty canvas does nothing.
  if (width <= 0 || height <= 0) std::fprintf(stderr, "canvas: no picture of %d x %d\n", width, height);
  return std::make_unique<GdiplusCanvas>(std::max(width, 0), std::max(height, 0));
}

}  // namespace platform
