#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/canvas.h"
#include "platform/picture_size.h"
#include "tests/platform_screen/screen_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using screen_test::Near;

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// What the picture looks like once drawn at its own size on a transparent canvas.
std::vector<uint32_t> DrawnAlone(const platform::Picture& picture) {
  auto canvas = platform::CreateCanvas(picture.Width(), picture.Height());
  canvas->DrawPicture(picture, {0, 0, picture.Width(), picture.Height()});
  return screen_test::Pixels(*canvas);
}

struct FileCase {
  const char* name;
  // Writes the file into the folder and returns its native path.
  std::string (*write)(const testing_support::TempDir& dir, const std::vector<uint32_t>& pixels);
  std::vector<uint32_t> pixels;    // 4 x 2
  std::vector<uint32_t> expected;  // as drawn
  int tolerance;
};

const std::vector<uint32_t> kOpaque = {kRed, kGreen, kBlue, kWhite, kWhite, kBlue, kGreen, kRed};
// Straight alpha, as image editors keep it in 32-bit BMPs.
const std::vector<uint32_t> kTranslucent = {0x80FF0000, 0x00000000, 0xFF00FF00, 0x40FFFFFF,
                                            0xFF0000FF, 0xC0123456, 0x01FFFFFF, 0xFFFFFFFF};
// A 32-bit BMP whose fourth bytes are all zero only pads: it is opaque.
const std::vector<uint32_t> kPadded = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF,
                                       0x00FFFFFF, 0x000000FF, 0x0000FF00, 0x00FF0000};

std::string Write(const testing_support::TempDir& dir, const char* name, const std::string& bytes) {
  std::string path = dir / name;
  testing_support::WriteFile(path, bytes);
  return path;
}

std::string WriteBmp(const testing_support::TempDir& dir, const std::vector<uint32_t>& pixels, int bits) {
  return Write(dir, "p.bmp", screen_test::BmpBytes(4, 2, bits, pixels));
}

// A real PNG of width x height grey pixels, all black: a few kilobytes for
// any size.
std::string BlackPng(uint32_t width, uint32_t height) {
  auto big32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  auto chunk = [&](const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return big32(static_cast<uint32_t>(data.size())) + body + big32(static_cast<uint32_t>(crc));
  };
  const std::string rows(static_cast<size_t>(width + 1) * height, '\0');  // filter byte 0, then black
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
            static_cast<uLong>(rows.size()), 9);
  packed.resize(packedSize);
  const std::string header = big32(width) + big32(height) + std::string("\x08\x00\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
         chunk("IEND", "");
}

class PictureFiles : public testing::TestWithParam<FileCase> {};

TEST_P(PictureFiles, LoadsWithSizeColoursAndAlpha) {
  testing_support::TempDir dir;
  const FileCase& c = GetParam();
  auto picture = platform::LoadPicture(screen_test::LauncherPath(c.write(dir, c.pixels)));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Width(), 4);
  EXPECT_EQ(picture->Height(), 2);
  std::vector<uint32_t> drawn = DrawnAlone(*picture);
  for (size_t i = 0; i < drawn.size(); ++i) {
    // Fully transparent pixels have no colour to compare.
    uint32_t expected = (c.expected[i] >> 24) == 0 ? 0 : c.expected[i];
    EXPECT_TRUE(Near(drawn[i], expected, c.tolerance))
        << "pixel " << i << ": " << std::hex << drawn[i] << " instead of " << expected;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PictureFiles,
    testing::Values(
        FileCase{"Bmp24", [](auto& d, auto& p) { return WriteBmp(d, p, 24); }, kOpaque, kOpaque, 0},
        FileCase{"Bmp32WithAlpha", [](auto& d, auto& p) { return WriteBmp(d, p, 32); }, kTranslucent,
                 kTranslucent, 1},
        FileCase{"Bmp32Padded", [](auto& d, auto& p) { return WriteBmp(d, p, 32); }, kPadded, kOpaque, 0},
        FileCase{"PngWithAlpha",
                 [](auto& d, auto& p) { return Write(d, "p.png", screen_test::PngBytes(4, 2, p)); },
                 kTranslucent, kTranslucent, 1},
        // One colour: only the conversion to YCbCr and back rounds.
        FileCase{"Jpeg",
                 [](auto& d, auto& p) { return Write(d, "p.jpg", screen_test::JpegBytes(4, 2, p[0])); },
                 std::vector<uint32_t>(8, kBlue), std::vector<uint32_t>(8, kBlue), 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureFiles, LauncherPathsFindTheFileWithoutRegardToCaseAndInGbk) {
  testing_support::TempDir dir;
  // "图片" (picture) in UTF-8 on disk, GBK in the launcher's path.
  Write(dir, "\xe5\x9b\xbe\xe7\x89\x87.PNG", screen_test::PngBytes(4, 2, kOpaque));
  std::string path = screen_test::LauncherPath(dir.path()) + "\\\xcd\xbc\xc6\xac.png";
  auto picture = platform::LoadPicture(path);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(DrawnAlone(*picture), kOpaque);
}

TEST(PictureFiles, WhatIsNoPictureGivesNull) {
  testing_support::TempDir dir;
  std::string bmp = screen_test::BmpBytes(4, 2, 32, kTranslucent);
  struct Bad {
    const char* name;
    std::string bytes;  // no file when empty
  } cases[] = {
      {"missing", ""},
      {"garbage", std::string(300, '\x5a')},
      {"text", "hello, not a picture\n"},
      {"truncated bmp", bmp.substr(0, 60)},
      {"bmp header only", bmp.substr(0, 54)},
      // 25 KB that would take 100 MB once decoded.
      {"huge png", BlackPng(5000, 5000)},
  };
  // The same kind of file at a window's size is a picture.
  const std::string small = dir / "small.png";
  testing_support::WriteFile(small, BlackPng(1280, 736));
  EXPECT_NE(platform::LoadPicture(screen_test::LauncherPath(small)), nullptr);
  for (const Bad& c : cases) {
    std::string path = dir / (std::string(c.name) + ".bmp");
    if (!c.bytes.empty()) testing_support::WriteFile(path, c.bytes);
    EXPECT_EQ(platform::LoadPicture(screen_test::LauncherPath(path)), nullptr) << c.name;
  }
}

}  // namespace
