// Pictures: decoded by GDI+ once and kept premultiplied in a buffer of their
// own, the form the canvas blends from.
#include <shlwapi.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/bmp_file.h"
#include "platform/error.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "platform/picture_size.h"
#include "platform/win32/screen/gdiplus_pixels.h"
#include "platform/win32/screen/screen_win32.h"

namespace platform {
namespace {

// Larger files are not the window's pictures; refusing them bounds memory.
constexpr uint64_t kMaxPictureBytes = 64ull << 20;

// Holds the premultiplied pixels and a GDI+ bitmap that draws straight from them.
class GdiplusPicture final : public Picture {
 public:
  GdiplusPicture(int width, int height, std::vector<uint32_t> pixels)
      : width_(width),
        height_(height),
        pixels_(std::move(pixels)),
        bitmap_(width, height, width * 4, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(pixels_.data())) {
    // Sets a fixed resolution, so that GDI+ does not scale the picture by a resolution read from
    // the file.
    bitmap_.SetResolution(96, 96);
  }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  Gdiplus::Bitmap& bitmap() const { return bitmap_; }

 private:
  int width_, height_;
  // This is declared before bitmap_ so that it is built first, because bitmap_ points into its
  // data. The vector must never be resized. bitmap_ is mutable so that a const picture can still
  // be drawn from.
  std::vector<uint32_t> pixels_;
  mutable Gdiplus::Bitmap bitmap_;  // over pixels_
};

// Releases the stream's reference on every return path of Decode.
struct StreamRelease {
  void operator()(IStream* stream) const { stream->Release(); }
};

// Straight ARGB pixels, top row first; false when GDI+ cannot read the bytes.
bool Decode(const std::string& bytes, int& width, int& height, std::vector<uint32_t>& pixels) {
  std::unique_ptr<IStream, StreamRelease> stream(
      SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
  if (!stream) return false;
  std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromStream(stream.get()));
  if (!decoded || decoded->GetLastStatus() != Gdiplus::Ok) return false;
  width = static_cast<int>(decoded->GetWidth());
  height = static_cast<int>(decoded->GetHeight());
  if (width <= 0 || height <= 0) return false;
  // The size is checked again here, on what GDI+ actually decoded.
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPicturePixels) return false;
  Gdiplus::Rect all(0, 0, width, height);
  Gdiplus::BitmapData data;
  // Locking with PixelFormat32bppARGB converts whatever format the file holds into straight 32-bit
  // ARGB.
  if (decoded->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok) {
    return false;
  }
  pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // Stride is in bytes and may be negative, so it is divided by 4 while still signed. For
    // example, with a stride of 12, row 2 starts 6 pixels in.
    const auto* row = static_cast<const uint32_t*>(data.Scan0) + static_cast<ptrdiff_t>(data.Stride) / 4 * y;
    std::copy(row, row + width, pixels.begin() + static_cast<ptrdiff_t>(y) * width);
  }
  decoded->UnlockBits(&data);
  return true;
}

}  // namespace

Gdiplus::Bitmap& win32::BitmapOf(const Picture& picture) {
  // Valid only for pictures that LoadPicture made, since it assumes the Picture is a
  // GdiplusPicture.
  return static_cast<const GdiplusPicture&>(picture).bitmap();
}

std::unique_ptr<Picture> LoadPicture(const std::string& path) {
  const std::string native = ToNativePath(path);
  std::string bytes;
  // Refuses files larger than kMaxPictureBytes, which also keeps the UINT size passed in Decode in
  // range.
  if (!fs::ReadWholeFile(path, bytes, kMaxPictureBytes)) {
    std::fprintf(stderr, "picture %s: cannot read it (%s)\n", native.c_str(), ErrorText(LastError()).c_str());
    return nullptr;
  }
  // These checks run on the raw bytes, before GDI+ is given them.
  if (bmp::PixelsCutShort(bytes)) {
    std::fprintf(stderr, "picture %s: the file ends before its pixels do\n", native.c_str());
    return nullptr;
  }
  if (!PictureSizeAllowed(bytes)) {
    std::fprintf(stderr, "picture %s: its header states more than %llu pixels\n", native.c_str(),
                 static_cast<unsigned long long>(kMaxPicturePixels));
    return nullptr;
  }
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  // The content decides the format, not the name's extension.
  if (!win32::EnsureGdiplus() || !Decode(bytes, width, height, pixels)) {
    std::fprintf(stderr, "picture %s: not a picture GDI+ can read\n", native.c_str());
    return nullptr;
  }
  // GDI+ reads 32-bit BMPs without bit masks as opaque.
  std::vector<uint8_t> alpha;
  // Gives one alpha byte per pixel, top row first, in the same order as pixels.
  if (bmp::StoredAlpha(bytes, width, height, alpha)) {
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = (pixels[i] & 0x00FFFFFFu) | uint32_t{alpha[i]} << 24;
  }
  // Premultiplying comes last, once any stored alpha is back in place.
  for (uint32_t& pixel : pixels) pixel = win32::Premultiply(pixel);
  return std::make_unique<GdiplusPicture>(width, height, std::move(pixels));
}

}  // namespace platform
