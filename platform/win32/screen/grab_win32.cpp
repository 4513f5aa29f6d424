// What the screen shows, as a picture file: the screen's pixels, layered
// windows included, copied into a 32-bit bitmap.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "platform/screen.h"
#include "platform/win32/screen/screen_win32.h"

namespace platform {

bool GrabScreen(const Rect& area, const std::string& path) {
  if (!ScreenOpen() || area.width <= 0 || area.height <= 0) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = area.width;
  info.bmiHeader.biHeight = -area.height;  // top row first, as WritePng takes them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = ::GetDC(nullptr);
  HDC memory = screen ? ::CreateCompatibleDC(screen) : nullptr;
  void* bits = nullptr;
  HBITMAP bitmap = memory ? ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  bool copied = false;
  if (bitmap && bits) {
    HGDIOBJ previous = ::SelectObject(memory, bitmap);
    // CAPTUREBLT: layered windows are not part of the screen's own surface.
    copied = ::BitBlt(memory, 0, 0, area.width, area.height, screen, area.x, area.y, SRCCOPY | CAPTUREBLT) !=
             FALSE;
    ::GdiFlush();
    ::SelectObject(memory, previous);
  }
  bool written = false;
  if (copied) {
    // The screen has no alpha: every pixel is opaque.
    auto* pixels = static_cast<uint32_t*>(bits);
    const size_t count = static_cast<size_t>(area.width) * static_cast<size_t>(area.height);
    for (size_t i = 0; i < count; ++i) pixels[i] |= 0xFF000000u;
    written = win32::WritePng(path, pixels, area.width, area.height);
  } else {
    std::fprintf(stderr, "screen grab: cannot copy the screen (error %lu)\n", ::GetLastError());
  }
  if (bitmap) ::DeleteObject(bitmap);
  if (memory) ::DeleteDC(memory);
  if (screen) ::ReleaseDC(nullptr, screen);
  return written;
}

}  // namespace platform
