/*
 * Keeps a layered window's picture as a memory DC with a 32-bit top-down DIB section selected into
 * it, the form UpdateLayeredWindow takes. Take copies a canvas into the bitmap, making a new one
 * only when the size changes, and PushTo hands the DC to the window. PushTo returns false until a
 * Take has succeeded. Release undoes what Resize built, in reverse order.
 */
#include "platform/win32/screen/layered_window_surface_win32.h"

#include <cstdio>
#include <cstring>

#include "platform/win32/screen/screen_win32.h"

namespace platform::win32 {

LayeredSurface::~LayeredSurface() { Release(); }

void LayeredSurface::Release() {
  // The original object goes back in first, because GDI will not delete a bitmap that is still
  // selected into a DC.
  if (dc_ && previous_) ::SelectObject(dc_, previous_);
  if (bitmap_) ::DeleteObject(bitmap_);
  if (dc_) ::DeleteDC(dc_);
  dc_ = nullptr;
  bitmap_ = nullptr;
  previous_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = 0;
}

bool LayeredSurface::Resize(int width, int height) {
  // A live bitmap of the same size is kept, so that repeated Takes of an unchanged size only copy
  // pixels.
  if (bits_ && width == width_ && height == height_) return true;
  Release();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first, as the canvas keeps them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // With a null DC, the memory DC is compatible with the screen.
  dc_ = ::CreateCompatibleDC(nullptr);
  if (dc_) bitmap_ = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
  if (!dc_ || !bitmap_ || !bits_) {
    std::fprintf(stderr, "layered window: no %dx%d bitmap (error %lu)\n", width, height, ::GetLastError());
    Release();
    return false;
  }
  previous_ = ::SelectObject(dc_, bitmap_);
  width_ = width;
  height_ = height;
  return true;
}

bool LayeredSurface::Take(const Canvas& canvas) {
  const int width = canvas.Width(), height = canvas.Height();
  if (width <= 0 || height <= 0 || !Resize(width, height)) return false;
  ::GdiFlush();  // GDI may still be reading the bitmap from the last push
  // 32-bit rows need no padding, so the DIB's stride is width * 4 like the canvas's. A 3x2 canvas
  // copies 24 bytes.
  std::memcpy(bits_, PixelsOf(canvas), static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  return true;
}

bool LayeredSurface::PushTo(HWND window) const {
  if (!bits_) return false;
  SIZE size{width_, height_};
  POINT origin{0, 0};
  // A constant alpha of 255 with AC_SRC_ALPHA blends by each pixel's own alpha, which
  // UpdateLayeredWindow reads as premultiplied.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // No destination point: the window keeps its top-left corner, even while
  // the system moves it.
  return ::UpdateLayeredWindow(window, nullptr, nullptr, &size, dc_, &origin, 0, &blend, ULW_ALPHA) != FALSE;
}

}  // namespace platform::win32
