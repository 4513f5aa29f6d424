// Helpers of the screen tests: pictures written as files, and canvases read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace screen_test {

// A BMP of 24 or 32 bits per pixel with a plain info header (no bit masks);
// pixels are 0xAARRGGBB, top row first (written bottom-up as usual).
std::string BmpBytes(int width, int height, int bitCount, const std::vector<uint32_t>& pixels);

// width x height pixels in blocks of blockSize, colours taken row by row.
std::vector<uint32_t> Blocks(int blocksAcross, int blocksDown, int blockSize,
                             const std::vector<uint32_t>& colours);

// Writes the pixels with Qt ("PNG", "JPEG") and returns the file's native path.
std::string WriteWithQt(const std::string& nativePath, int width, int height,
                        const std::vector<uint32_t>& pixels, const char* format);

// The native path as the launcher writes it (GBK, backslashes).
std::string LauncherPath(const std::string& nativePath);

// Every pixel of the canvas, row by row.
std::vector<uint32_t> Pixels(const platform::Canvas& canvas);

// The smallest rectangle holding every pixel with alpha > 0; width 0 when none.
platform::Rect InkBounds(const platform::Canvas& canvas);

// Channels within `tolerance` of each other (premultiplied storage rounds).
bool Near(uint32_t a, uint32_t b, int tolerance = 1);

}  // namespace screen_test
