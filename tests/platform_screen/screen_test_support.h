// Helpers of the screen tests: picture files written byte by byte, whatever
// the system's own writers would do, and canvases read back.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/layered_window.h"

namespace screen_test {

// A BMP of 24 or 32 bits per pixel with a plain info header (no bit masks);
// pixels are 0xAARRGGBB, top row first (written bottom-up as usual).
std::string BmpBytes(int width, int height, int bitCount, const std::vector<uint32_t>& pixels);

// width x height pixels in blocks of blockSize, colours taken row by row.
std::vector<uint32_t> Blocks(int blocksAcross, int blocksDown, int blockSize,
                             const std::vector<uint32_t>& colours);

// A PNG of 8-bit RGBA (straight alpha), its pixels stored uncompressed.
std::string PngBytes(int width, int height, const std::vector<uint32_t>& pixels);

// A baseline JPEG of one colour (0xRRGGBB; alpha ignored), every sample
// exact before the colour conversion: only the YCbCr round trip rounds.
std::string JpegBytes(int width, int height, uint32_t colour);

// The native path as the launcher writes it (GBK, backslashes).
std::string LauncherPath(const std::string& nativePath);

// "服务器" (server) and the family "微软雅黑", in GBK as the launcher spells them.
inline const std::string kServer = "\xb7\xfe\xce\xf1\xc6\xf7";
inline const std::string kYaHei = "\xce\xa2\xc8\xed\xd1\xc5\xba\xda";

// The launcher text in white at 9 points of kYaHei, in the top left of a 60 x 20 canvas.
std::unique_ptr<platform::Canvas> TextCanvas(const std::string& text);

// Every pixel of the canvas, row by row.
std::vector<uint32_t> Pixels(const platform::Canvas& canvas);

// The smallest rectangle holding every pixel with alpha > 0; width 0 when none.
platform::Rect InkBounds(const platform::Canvas& canvas);

// Channels within `tolerance` of each other (premultiplied storage rounds).
bool Near(uint32_t a, uint32_t b, int tolerance = 1);

// A mouse event as a window's owner heard it; a Leave's point is not compared.
struct SeenMouse {
  platform::MouseEventKind kind;
  int x, y;
  bool leftDown;
  bool operator==(const SeenMouse& o) const {
    return kind == o.kind && leftDown == o.leftDown &&
           (kind == platform::MouseEventKind::Leave || (x == o.x && y == o.y));
  }
};
inline std::ostream& operator<<(std::ostream& out, const SeenMouse& s) {
  return out << "{" << static_cast<int>(s.kind) << " " << s.x << "," << s.y << " " << s.leftDown << "}";
}

}  // namespace screen_test
