// Pictures for the window's tests: BMP files written byte by byte, so that
// what the tests load is independent of the code under test, and an
// offscreen screen for the canvas.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/canvas.h"

namespace ui_test {

// A 32-bit BMP (alpha kept) of the given size, each pixel from `colour`.
void WriteBmp(const std::string& nativePath, int width, int height,
              const std::function<platform::Argb(int x, int y)>& colour);
void WriteSolidBmp(const std::string& nativePath, int width, int height, platform::Argb colour);

// Qt draws without a display; set before the first canvas is made.
void UseOffscreenScreen();

}  // namespace ui_test
