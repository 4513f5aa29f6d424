/*
 * Writes BMP files for tests and prepares Qt to draw without a display. WriteBmp builds the whole
 * file in a byte vector through the little-endian helpers Put16 and Put32, then writes it in one
 * call. WriteSolidBmp is WriteBmp with a constant colour. UseOffscreenScreen sets QT_QPA_PLATFORM,
 * and only when XDG_RUNTIME_DIR is unset does it point that variable at an owner-only folder in
 * the temp directory.
 */
#include "tests/launcher/ui/test_pictures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/support/env_var.h"

namespace ui_test {
namespace {

// Low byte first, as BMP fields are little-endian: 0x1234 appends 0x34 then 0x12, and bits above
// 16 are dropped.
void Put16(std::vector<unsigned char>& out, uint32_t value) {
  out.push_back(value & 0xFF);
  out.push_back((value >> 8) & 0xFF);
}

void Put32(std::vector<unsigned char>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

}  // namespace

void WriteBmp(const std::string& nativePath, int width, int height,
              const std::function<platform::Argb(int x, int y)>& colour) {
  // BITMAPV4 header with bit fields, so that readers keep the alpha channel.
  const uint32_t headerSize = 108, offset = 14 + headerSize;
  // Four bytes per pixel and no row padding, since a 32-bit row is always a multiple of four
  // bytes: 10 by 10 gives 400.
  const uint32_t imageSize = static_cast<uint32_t>(width * height * 4);
  std::vector<unsigned char> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + imageSize);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, headerSize);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));  // bottom-up
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, 3);  // BI_BITFIELDS
  Put32(out, imageSize);
  Put32(out, 3780);
  Put32(out, 3780);
  Put32(out, 0);
  Put32(out, 0);
  // Masks for red, green, blue and alpha in the 0xAARRGGBB layout, so each Argb value is stored
  // unchanged.
  Put32(out, 0x00FF0000);
  Put32(out, 0x0000FF00);
  Put32(out, 0x000000FF);
  Put32(out, 0xFF000000);
  Put32(out, 0x73524742);                      // "sRGB"
  for (int i = 0; i < 12; ++i) Put32(out, 0);  // end points and gamma
  // Last row first, because a positive height marks a bottom-up bitmap; this way row y = 0 ends up
  // at the top of the picture.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) Put32(out, colour(x, y));
  }
  std::ofstream(nativePath, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

void WriteSolidBmp(const std::string& nativePath, int width, int height, platform::Argb colour) {
  WriteBmp(nativePath, width, height, [colour](int, int) { return colour; });
}

void UseOffscreenScreen() {
  namespace fs = std::filesystem;
  testing_support::SetEnvVar("QT_QPA_PLATFORM", "offscreen");
  if (std::getenv("XDG_RUNTIME_DIR")) return;
  // Qt wants a runtime folder only its user can enter.
  const fs::path runtime = fs::temp_directory_path() / "ui-tests-runtime";
  std::error_code error;
  fs::create_directories(runtime, error);
  fs::permissions(runtime, fs::perms::owner_all, error);
  testing_support::SetEnvVar("XDG_RUNTIME_DIR", runtime.string());
}

}  // namespace ui_test
