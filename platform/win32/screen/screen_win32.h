// Shared by the Windows files of the screen: GDI+, and the pixels behind the
// portable canvas and picture types.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/canvas.h"

namespace Gdiplus {
class Bitmap;
}

namespace platform::win32 {

// Starts GDI+ once per process; false (one log line) when it cannot start.
bool EnsureGdiplus();

// The canvas's pixels: premultiplied BGRA, the layout a 32-bit DIB section
// and UpdateLayeredWindow take; Height() rows of Width() pixels, top row first.
const uint32_t* PixelsOf(const Canvas& canvas);
uint32_t* MutablePixelsOf(Canvas& canvas);

// The picture's bitmap (32 bits per pixel, premultiplied).
Gdiplus::Bitmap& BitmapOf(const Picture& picture);

// Writes pixels laid out as PixelsOf's as a PNG file (the launcher path);
// false (one log line) when it cannot.
bool WritePng(const std::string& launcherPath, const uint32_t* pixels, int width, int height);

// Launcher text (GBK) -> UTF-16 for the wide interfaces.
std::wstring WideText(const std::string& launcherText);

}  // namespace platform::win32
