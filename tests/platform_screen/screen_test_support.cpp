#include "tests/platform_screen/screen_test_support.h"

#include <QImage>
#include <cstdlib>
#include <memory>

#include "platform/path.h"
#include "tests/support/temp_dir.h"

namespace screen_test {
namespace {

// Before any test starts Qt: the offscreen platform, and a private runtime
// folder (mode 0700) for Qt and for the window registry.
testing_support::TempDir* RuntimeFolder() {
  static testing_support::TempDir folder;
  return &folder;
}
const bool kEnvironmentSet = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("XDG_RUNTIME_DIR", RuntimeFolder()->path().c_str(), 1);
  return true;
}();

void Le(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string BmpBytes(int width, int height, int bitCount, const std::vector<uint32_t>& pixels) {
  int rowBytes = (width * (bitCount / 8) + 3) & ~3;
  std::string out = "BM";
  Le(out, 54 + rowBytes * height, 4);
  Le(out, 0, 4);
  Le(out, 54, 4);
  Le(out, 40, 4);
  Le(out, width, 4);
  Le(out, height, 4);
  Le(out, 1, 2);
  Le(out, bitCount, 2);
  Le(out, 0, 4);  // BI_RGB
  Le(out, rowBytes * height, 4);
  Le(out, 2835, 4);
  Le(out, 2835, 4);
  Le(out, 0, 4);
  Le(out, 0, 4);
  for (int y = height - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < width; ++x) Le(row, pixels[y * width + x], bitCount / 8);
    row.resize(rowBytes, '\0');
    out += row;
  }
  return out;
}

std::vector<uint32_t> Blocks(int blocksAcross, int blocksDown, int blockSize,
                             const std::vector<uint32_t>& colours) {
  int width = blocksAcross * blockSize;
  std::vector<uint32_t> pixels(width * blocksDown * blockSize);
  for (size_t i = 0; i < pixels.size(); ++i) {
    int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
    pixels[i] = colours[(y / blockSize) * blocksAcross + x / blockSize];
  }
  return pixels;
}

std::string WriteWithQt(const std::string& nativePath, int width, int height,
                        const std::vector<uint32_t>& pixels, const char* format) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixel(x, y, pixels[y * width + x]);
  }
  image.save(QString::fromStdString(nativePath), format, 100);
  return nativePath;
}

std::string LauncherPath(const std::string& nativePath) { return platform::FromNativePath(nativePath); }

std::vector<uint32_t> Pixels(const platform::Canvas& canvas) {
  std::vector<uint32_t> out;
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) out.push_back(canvas.PixelAt(x, y));
  }
  return out;
}

platform::Rect InkBounds(const platform::Canvas& canvas) {
  int left = canvas.Width(), top = canvas.Height(), right = -1, bottom = -1;
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      if ((canvas.PixelAt(x, y) >> 24) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(d) > tolerance) return false;
  }
  return true;
}

}  // namespace screen_test
