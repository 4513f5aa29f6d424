// PNG files through GDI+'s encoder.
#include <cstdio>
#include <vector>

#include "platform/path.h"
#include "platform/win32/screen/gdiplus_pixels.h"
#include "platform/win32/screen/screen_win32.h"
#include "platform/win32/wide_utf8.h"

namespace platform::win32 {
namespace {

// GDI+ gives a total byte size, because the ImageCodecInfo entries point at strings kept in the
// same buffer. The buffer is therefore sized in bytes, not as count entries.
bool PngEncoder(CLSID& encoder) {
  UINT count = 0, bytes = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
  std::vector<uint8_t> buffer(bytes);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (codecs[i].MimeType && std::wstring(codecs[i].MimeType) == L"image/png") {
      encoder = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

}  // namespace

bool WritePng(const std::string& launcherPath, const uint32_t* pixels, int width, int height) {
  const std::string native = ToNativePath(launcherPath);
  CLSID encoder;
  if (!EnsureGdiplus() || !PngEncoder(encoder)) {
    std::fprintf(stderr, "png %s: no PNG encoder\n", native.c_str());
    return false;
  }
  // Unpremultiplied here, with the rounding the canvas reads back with, so
  // that the file loads into the same premultiplied pixels.
  std::vector<uint32_t> straight(static_cast<size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0));
  // For example, 0x80404040 becomes 0x80808080, because (0x40 * 255 + 64) / 128 = 128. Premultiply
  // then gives back (128 * 128 + 127) / 255 = 64 = 0x40.
  for (size_t i = 0; i < straight.size(); ++i) straight[i] = Unpremultiply(pixels[i]);
  // The bitmap reads straight's memory directly, with a stride of width * 4, so straight must
  // outlive it.
  Gdiplus::Bitmap bitmap(width, height, width * 4, PixelFormat32bppARGB,
                         reinterpret_cast<BYTE*>(straight.data()));
  Gdiplus::Status status = bitmap.GetLastStatus();
  // Save needs a wide path, so the native UTF-8 path is converted.
  if (status == Gdiplus::Ok) status = bitmap.Save(Utf8ToWide(native).c_str(), &encoder, nullptr);
  if (status != Gdiplus::Ok) {
    std::fprintf(stderr, "png %s: cannot write it (GDI+ status %d)\n", native.c_str(), status);
    return false;
  }
  return true;
}

}  // namespace platform::win32
