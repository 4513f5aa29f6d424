// The GDI+ session and the text conversion the screen's files share.
#include <cstdio>

#include "platform/text.h"
#include "platform/win32/screen/gdiplus_pixels.h"
#include "platform/win32/screen/screen_win32.h"

namespace platform::win32 {

bool EnsureGdiplus() {
  // Never shut down: pictures and canvases may live until the process ends.
  static const bool started = [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::Status status = Gdiplus::GdiplusStartup(&token, &input, nullptr);
    if (status != Gdiplus::Ok) std::fprintf(stderr, "screen: GDI+ does not start (status %d)\n", status);
    return status == Gdiplus::Ok;
  }();
  return started;
}

std::wstring WideText(const std::string& launcherText) {
  std::u16string wide = text::AnsiToUtf16(launcherText);
  return std::wstring(wide.begin(), wide.end());
}

}  // namespace platform::win32
