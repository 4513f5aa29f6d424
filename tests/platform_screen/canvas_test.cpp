/*
 * Checks the canvas: pictures drawn whole and in parts, fills blended over what is there, reads
 * and draws at the edges and on empty canvases, the PNG round trip, and text. Pictures are written
 * as PNG files into a temporary folder and loaded through LauncherPath. The results are read back
 * pixel by pixel with PixelAt, or summed up as the bounds of the drawn pixels. Colours are
 * 0xAARRGGBB and come back not premultiplied, so translucent ones are compared with a small
 * tolerance.
 */
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include "tests/platform_screen/screen_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::Rect;
using screen_test::kServer;
using screen_test::kYaHei;
using screen_test::Near;

// Opaque colours with alpha in the top byte. A pixel of 0 means nothing was drawn there.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// An 8 x 8 picture of four 4 x 4 blocks: red green / blue white.
class BlockPicture : public testing::Test {
 protected:
  void SetUp() override {
    std::string path = dir_ / "blocks.png";
    testing_support::WriteFile(
        path, screen_test::PngBytes(8, 8, screen_test::Blocks(2, 2, 4, {kRed, kGreen, kBlue, kWhite})));
    // Each test gets a fresh 40 x 30 canvas next to the loaded picture. It starts transparent, as
    // the probes that expect 0 rely on.
    picture_ = platform::LoadPicture(screen_test::LauncherPath(path));
    ASSERT_NE(picture_, nullptr);
    canvas_ = platform::CreateCanvas(40, 30);
  }
  testing_support::TempDir dir_;
  std::unique_ptr<platform::Picture> picture_;
  std::unique_ptr<platform::Canvas> canvas_;
};

struct Probe {
  int x, y;
  uint32_t colour;
};

TEST_F(BlockPicture, DrawPictureScalesTheWholePictureIntoTheDestinationOnly) {
  canvas_->DrawPicture(*picture_, {10, 5, 16, 16});  // twice the size
  for (Probe p :
       {Probe{13, 8, kRed}, Probe{22, 8, kGreen}, Probe{13, 17, kBlue}, Probe{22, 17, kWhite},
        Probe{10, 5, kRed}, Probe{25, 20, kWhite}, Probe{9, 5, 0}, Probe{26, 20, 0}, Probe{10, 21, 0}}) {
    EXPECT_EQ(canvas_->PixelAt(p.x, p.y), p.colour) << p.x << "," << p.y;
  }
  EXPECT_EQ(screen_test::InkBounds(*canvas_).width, 16);
}

struct PartCase {
  const char* name;
  Rect source, destination;
  Rect inked;  // where pixels were drawn; width 0: nothing
  std::vector<Probe> probes;
};

class PictureParts : public BlockPicture, public testing::WithParamInterface<PartCase> {};

TEST_P(PictureParts, DrawOnlyThePictureInsideTheSourceAtTheMatchingPlace) {
  const PartCase& c = GetParam();
  // The ink bounds give where anything was drawn. The probes check which block landed where.
  canvas_->DrawPicturePart(*picture_, c.source, c.destination);
  Rect ink = screen_test::InkBounds(*canvas_);
  EXPECT_EQ(ink.width, c.inked.width);
  EXPECT_EQ(ink.height, c.inked.height);
  // With nothing drawn, the position of an empty bounds means nothing, so only its size is
  // checked.
  if (c.inked.width > 0) {
    EXPECT_EQ(ink.x, c.inked.x);
    EXPECT_EQ(ink.y, c.inked.y);
  }
  for (const Probe& p : c.probes) EXPECT_EQ(canvas_->PixelAt(p.x, p.y), p.colour) << p.x << "," << p.y;
}

// Traces: in SourceBeyondTheRightEdge, the source spans x 6..9, but the picture ends at 8. At
// scale 1, only columns 6 and 7 are drawn, at x 10 and 11. In SourceBeyondTheTopLeft, the 4 x 4
// source is scaled by 2. Its inside part, 0..1, starts 2 source pixels in, so the ink begins at 10
// + 2 * 2 = 14 and is 4 wide.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureParts,
    testing::Values(
        // One frame of a button strip at its own size.
        PartCase{"RightColumn", {4, 0, 4, 8}, {2, 3, 4, 8}, {2, 3, 4, 8}, {{2, 3, kGreen}, {5, 10, kWhite}}},
        // The red block scaled four times: smoothing must not take in its green neighbour.
        PartCase{"ScaledBlockKeepsItsEdges",
                 {0, 0, 4, 4},
                 {0, 0, 16, 16},
                 {0, 0, 16, 16},
                 {{0, 0, kRed}, {15, 0, kRed}, {15, 15, kRed}, {0, 15, kRed}}},
        // Half of the source lies right of the picture: only the half inside is drawn.
        PartCase{"SourceBeyondTheRightEdge",
                 {6, 0, 4, 8},
                 {10, 0, 4, 8},
                 {10, 0, 2, 8},
                 {{10, 0, kGreen}, {11, 7, kWhite}, {12, 0, 0}}},
        PartCase{"SourceBeyondTheTopLeft",
                 {-2, -2, 4, 4},
                 {10, 10, 8, 8},
                 {14, 14, 4, 4},
                 {{14, 14, kRed}, {17, 17, kRed}, {13, 13, 0}}},
        PartCase{"SourceOutsideThePicture", {8, 0, 4, 4}, {0, 0, 4, 4}, {0, 0, 0, 0}, {}},
        PartCase{"EmptySource", {0, 0, 0, 4}, {0, 0, 4, 4}, {0, 0, 0, 0}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FillCase {
  const char* name;
  uint32_t background;  // Clear
  uint32_t fill;
  uint32_t expected;
};

class Fills : public testing::TestWithParam<FillCase> {};

TEST_P(Fills, BlendSourceOverAndReadBackNotPremultiplied) {
  const FillCase& c = GetParam();
  auto canvas = platform::CreateCanvas(6, 4);
  canvas->Clear(kWhite);
  // Clear replaces every pixel, alpha included, so the earlier white does not show through a
  // translucent background.
  canvas->Clear(c.background);  // replaces, alpha included
  canvas->Fill({1, 1, 3, 2}, c.fill);
  // Premultiplied storage rounds the colours of translucent pixels.
  EXPECT_TRUE(Near(canvas->PixelAt(2, 2), c.expected, 2)) << std::hex << canvas->PixelAt(2, 2);
  EXPECT_TRUE(Near(canvas->PixelAt(0, 0), c.background, 2)) << "outside the area";
  EXPECT_TRUE(Near(canvas->PixelAt(4, 2), c.background, 2)) << "outside the area";
}

// Worked values: half red over opaque blue gives red 255 * 0.5 ≈ 0x80 and blue 255 * 0.5 ≈ 0x7F,
// at full alpha. In QuarterOverQuarter, alpha is 0.25 + 0.25 * 0.75 = 0.4375 ≈ 0x70. Red is 255 *
// 0.25 * 0.75 / 0.4375 ≈ 0x6D, and blue is 255 * 0.25 / 0.4375 ≈ 0x92.
INSTANTIATE_TEST_SUITE_P(Cases, Fills,
                         testing::Values(FillCase{"OpaqueOverOpaque", kBlue, kRed, kRed},
                                         FillCase{"HalfOverOpaque", kBlue, 0x80FF0000, 0xFF80007F},
                                         FillCase{"HalfOverTransparent", 0, 0x80FF8040, 0x80FF8040},
                                         FillCase{"ClearKeepsAlpha", 0x40336699, 0x00FFFFFF, 0x40336699},
                                         FillCase{"QuarterOverQuarter", 0x40FF0000, 0x400000FF, 0x706D0092}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Canvas, ReadsNothingOutsideAndEmptySizesDrawNothing) {
  auto canvas = platform::CreateCanvas(3, 2);
  canvas->Clear(kRed);
  // Reads outside the canvas, on any side, return 0 instead of failing.
  for (Probe p : {Probe{-1, 0, 0}, Probe{3, 0, 0}, Probe{0, -1, 0}, Probe{0, 2, 0}, Probe{2, 1, kRed}}) {
    EXPECT_EQ(canvas->PixelAt(p.x, p.y), p.colour) << p.x << "," << p.y;
  }

  testing_support::TempDir dir;
  std::string path = dir / "p.png";
  testing_support::WriteFile(path, screen_test::PngBytes(2, 2, std::vector<uint32_t>(4, kBlue)));
  auto picture = platform::LoadPicture(screen_test::LauncherPath(path));
  ASSERT_NE(picture, nullptr);
  // A zero or negative width or height gives an empty canvas. Every drawing call on it does
  // nothing, and reading (0, 0) gives 0, as outside.
  for (auto [width, height] : {std::pair{0, 0}, std::pair{-3, 5}, std::pair{4, 0}}) {
    auto empty = platform::CreateCanvas(width, height);
    EXPECT_EQ(empty->Width() * empty->Height(), 0);
    empty->Clear(kRed);
    empty->Fill({0, 0, 4, 4}, kRed);
    empty->DrawPicture(*picture, {0, 0, 4, 4});
    empty->DrawPicturePart(*picture, {0, 0, 1, 1}, {0, 0, 2, 2});
    empty->DrawText(kServer, {kYaHei, 9, false}, kWhite, {0, 0, 40, 20});
    EXPECT_EQ(empty->PixelAt(0, 0), 0u);
  }
}

// One half is opaque and one half translucent. Drawing the loaded file onto a fresh transparent
// canvas must reproduce every pixel. Saving into a folder that does not exist returns false.
TEST(Canvas, SavesAPngThatReadsBackTheSame) {
  testing_support::TempDir dir;
  auto canvas = platform::CreateCanvas(5, 3);
  canvas->Fill({0, 0, 2, 3}, 0xFF204060);
  canvas->Fill({2, 0, 3, 3}, 0x80FFFFFF);
  std::string path = screen_test::LauncherPath(dir / "shot.png");
  ASSERT_TRUE(canvas->SavePng(path));
  auto back = platform::LoadPicture(path);
  ASSERT_NE(back, nullptr);
  auto redrawn = platform::CreateCanvas(5, 3);
  redrawn->DrawPicture(*back, {0, 0, 5, 3});
  EXPECT_EQ(screen_test::Pixels(*redrawn), screen_test::Pixels(*canvas));
  EXPECT_FALSE(canvas->SavePng(screen_test::LauncherPath(dir / "no-such-folder/shot.png")));
}

TEST(CanvasText, ChineseDrawsDistinctGlyphsInTheColourInsideTheBox) {
  // Missing glyphs would all be the same empty box.
  auto fu = screen_test::TextCanvas("\xb7\xfe"), wu = screen_test::TextCanvas("\xce\xf1"),
       qi = screen_test::TextCanvas("\xc6\xf7");
  // Distinct glyphs must give distinct pixels. Identical images would point to the same fallback
  // box.
  EXPECT_NE(screen_test::Pixels(*fu), screen_test::Pixels(*wu));
  EXPECT_NE(screen_test::Pixels(*wu), screen_test::Pixels(*qi));

  auto canvas = platform::CreateCanvas(120, 60);
  const Rect box{20, 10, 80, 30};
  canvas->DrawText(kServer, {kYaHei, 9, false}, 0xFFFF0000, box);
  Rect ink = screen_test::InkBounds(*canvas);
  ASSERT_GT(ink.width, 20);  // three glyphs of 12 pixels
  EXPECT_GE(ink.x, box.x);
  EXPECT_GE(ink.y, box.y);
  EXPECT_LE(ink.x + ink.width, box.x + box.width);
  EXPECT_LE(ink.y + ink.height, box.y + 16);  // one line of 12-pixel text at the top
  // Strokes of 12-pixel glyphs are about one pixel wide: a rasteriser that
  // does not fit them to the grid (Wine's) covers few pixels wholly, but the
  // lines must be strong and reach the full colour.
  int strong = 0, solid = 0;
  for (uint32_t pixel : screen_test::Pixels(*canvas)) {
    // Transparent pixels are skipped. Every other pixel must be pure red, whatever its coverage,
    // because reading back undoes premultiplication.
    if (pixel >> 24 == 0) continue;
    EXPECT_EQ(pixel & 0xFFFFFF, 0xFF0000u) << std::hex << pixel;
    strong += pixel >> 24 >= 0x80;
    solid += pixel >> 24 == 0xFF;
  }
  EXPECT_GT(strong, 10);
  EXPECT_GT(solid, 0);
}

class TextAlignment : public testing::TestWithParam<platform::TextAlign> {};

TEST_P(TextAlignment, PlacesTheLineInTheBoxAndClipsWhatDoesNotFit) {
  auto canvas = platform::CreateCanvas(200, 40);
  const Rect box{40, 5, 120, 20};
  canvas->DrawText(kServer, {kYaHei, 9, true}, kWhite, box, GetParam());
  Rect ink = screen_test::InkBounds(*canvas);
  ASSERT_GT(ink.width, 0);
  // These are the gaps between the ink and the box's left and right edges. Which one must be small
  // depends on the alignment.
  int left = ink.x - box.x, right = box.x + box.width - (ink.x + ink.width);
  switch (GetParam()) {
    case platform::TextAlign::Left:
      EXPECT_LE(left, 2);
      break;
    case platform::TextAlign::Right:
      EXPECT_LE(right, 2);
      break;
    case platform::TextAlign::Centre:
      // Centred text may be off by a pixel or so on either side.
      EXPECT_LE(std::abs(left - right), 3);
      break;
  }
  // Too long for a narrow box: what sticks out is cut off.
  auto narrow = platform::CreateCanvas(200, 40);
  const Rect small{40, 5, 20, 20};
  // Doubled text at 18 points cannot fit a 20-pixel-wide box. Any ink outside the box would fail
  // the checks below.
  narrow->DrawText(kServer + kServer, {kYaHei, 18, false}, kWhite, small, GetParam());
  Rect cut = screen_test::InkBounds(*narrow);
  ASSERT_GT(cut.width, 0);
  EXPECT_GE(cut.x, small.x);
  EXPECT_GE(cut.y, small.y);
  EXPECT_LE(cut.x + cut.width, small.x + small.width);
  EXPECT_LE(cut.y + cut.height, small.y + small.height);
}

INSTANTIATE_TEST_SUITE_P(All, TextAlignment,
                         testing::Values(platform::TextAlign::Left, platform::TextAlign::Centre,
                                         platform::TextAlign::Right));

}  // namespace
