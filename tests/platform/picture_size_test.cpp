// A picture's size read from its header, before any decoder runs.
#include "platform/picture_size.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each int is cut to one char, so header bytes can be written as numbers.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

TEST(PictureSize, HeadersOfEachFormat) {
  // PNG sizes are big-endian: 0x16 * 256 + 0x44 = 5700.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + Bytes({0, 0, 0, 13}) + "IHDR" +
                          Bytes({0, 0, 0x16, 0x44, 0, 0, 0x16, 0x44});  // 5700 x 5700
  // The width 0x0500 is 1280. The height bytes read little-endian as 0xFFFFFD20, which is -736 as
  // a signed value; the reader must report its magnitude.
  std::string bmp = "BM" + std::string(12, '\0') + Bytes({40, 0, 0, 0, 0x00, 0x05, 0, 0}) +
                    Bytes({0x20, 0xFD, 0xFF, 0xFF});  // 1280 wide, 736 rows top first
  bmp += std::string(28, '\0');
  const std::string gif = "GIF89a" + Bytes({0x40, 0x01, 0xF0, 0x00});  // 320 x 240
  // A JFIF segment, then the frame: 8 bits, 600 rows, 800 columns.
  const std::string jpeg =
      Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 'J', 'F', 0xFF, 0xC0, 0, 17, 8, 0x02, 0x58, 0x03, 0x20, 3});
  const struct {
    const char* name;
    std::string bytes;
    bool read;
    uint32_t width, height;
    // allowed is false only for the 5700 by 5700 PNG, so PictureSizeAllowed rejects by size. Bytes
    // it cannot read are allowed.
    bool allowed;
  } rows[] = {
      {"png", png, true, 5700, 5700, false},
      {"bmp", bmp, true, 1280, 736, true},
      {"gif", gif, true, 320, 240, true},
      {"jpeg", jpeg, true, 800, 600, true},
      {"png cut short", png.substr(0, 20), false, 0, 0, true},
      {"jpeg without a frame", jpeg.substr(0, 8), false, 0, 0, true},
      {"text", "not a picture", false, 0, 0, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    uint32_t width = 0, height = 0;
    ASSERT_EQ(platform::PictureSize(row.bytes, width, height), row.read);
    if (row.read) {
      EXPECT_EQ(width, row.width);
      EXPECT_EQ(height, row.height);
    }
    EXPECT_EQ(platform::PictureSizeAllowed(row.bytes), row.allowed);
  }
}

}  // namespace
