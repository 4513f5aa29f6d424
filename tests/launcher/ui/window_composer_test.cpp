// The window's picture composed offscreen from small pictures of known
// colours: places, button frames by state, the bar's fill, texts, spinner.
#include "launcher/ui/window_composer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "launcher/ui/ui_texts.h"
#include "platform/path.h"
#include "tests/launcher/ui/test_pictures.h"
#include "tests/support/temp_dir.h"

namespace {

// Colour of any spot that no picture covers; rows expect it outside every rectangle and wherever a
// button is hidden.
constexpr platform::Argb kBackground = 0xFF202020;
// Frames of the 80-pixel strip, 20 pixels each, in the order Normal, Hover, Pressed, Disabled that
// the state test expects.
constexpr platform::Argb kFrames[4] = {0xFF800000, 0xFF008000, 0xFF000080, 0xFF808000};
constexpr platform::Argb kBarBack = 0xFF404040;
constexpr int kBarX = 100, kBarY = 600;

// Red carries the column of the bar's front picture.
platform::Argb FrontColumn(int x) { return 0xFF0000FF | static_cast<platform::Argb>(x) << 16; }

// Blue carries the frame number times 16, so each frame has its own colour: frame 11 gives
// 0xFF00FFB0.
platform::Argb SpinnerFrame(int frame) { return 0xFF00FF00 | static_cast<platform::Argb>(frame * 16); }

// Compares each of the four 8-bit channels and allows a difference of at most 2: 0xFF00FFFF is
// near 0xFF01FDFF but not near 0xFF03FFFF.
bool Near(platform::Argb a, platform::Argb b) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -2 || d > 2) return false;
  }
  return true;
}

class WindowComposerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_test::UseOffscreenScreen();
    // The background's size becomes the composer's size, 1280 by 736, as the first test asserts.
    ui_test::WriteSolidBmp(dir_ / "bg.bmp", 1280, 736, kBackground);
    ui_test::WriteSolidBmp(dir_ / "front.bmp", 10, 10, 0xFFFF0000);
    ui_test::WriteSolidBmp(dir_ / "info.bmp", 10, 10, 0xFF00FF00);
    ui_test::WriteSolidBmp(dir_ / "lobby.bmp", 10, 10, 0xFF0000FF);
    ui_test::WriteBmp(dir_ / "strip.bmp", 80, 10, [](int x, int) { return kFrames[x / 20]; });
    ui_test::WriteSolidBmp(dir_ / "label.bmp", 800, 40, 0xFF000000);
    ui_test::WriteSolidBmp(dir_ / "back.bmp", 200, 10, kBarBack);
    ui_test::WriteBmp(dir_ / "mid.bmp", 200, 10, [](int x, int) { return FrontColumn(x); });
    // create_directories returns true only when it creates something, which a fresh temporary
    // folder ensures.
    ASSERT_TRUE(std::filesystem::create_directories(std::string(dir_ / "LauncherCfg/PatchUI")));
    for (int frame = 0; frame < CProgressSpinner::kFrameCount; ++frame) {
      char name[64];
      // Names follow FramePath: "process0" followed by the unpadded number, so frame 9 gives
      // process09.bmp and frame 10 gives process010.bmp.
      std::snprintf(name, sizeof name, "LauncherCfg/PatchUI/process0%d.bmp", frame);
      ui_test::WriteSolidBmp(dir_ / name, 8, 8, SpinnerFrame(frame));
    }

    skin_.backgroundPath = Path("bg.bmp");
    skin_.front = {Path("front.bmp"), 0, 0, 100, 50};
    skin_.info = {Path("info.bmp"), 900, 100, 1000, 150};
    skin_.lobby = {Path("lobby.bmp"), 620, 130, 700, 200};
    SkinButton update;
    update.index = 9;
    update.picturePath = Path("strip.bmp");
    update.left = update.top = 300;
    SkinButton labelled;
    labelled.index = 4;
    labelled.picturePath = Path("label.bmp");
    labelled.left = 300;
    labelled.top = 400;
    labelled.label = "Forum";
    labelled.labelColour = 0xFF00FFFF;
    skin_.buttons = {update, labelled};
    skin_.progressBackPath = Path("back.bmp");
    skin_.progressFrontPath = Path("mid.bmp");
    skin_.progressX = kBarX;
    skin_.progressY = kBarY;
    skin_.baseFolder = platform::FromNativePath(dir_.path()) + "\\";
    // The composer gets its time from this lambda, so tests move its clock by assigning now_.
    composer_ = std::make_unique<WindowComposer>(skin_, [this] { return now_; });
    canvas_ = platform::CreateCanvas(composer_->Width(), composer_->Height());
  }
  std::string Path(const std::string& name) const { return platform::FromNativePath(dir_ / name); }
  // Composes the whole canvas anew on each call, so any state set before the call shows in the
  // pixel that is read.
  platform::Argb Composed(int x, int y) {
    composer_->Compose(*canvas_, texts_);
    return canvas_->PixelAt(x, y);
  }
  // Whether any pixel of the area has about this colour.
  bool AreaHas(const platform::Rect& area, platform::Argb colour) const {
    for (int y = area.y; y < area.y + area.height; ++y)
      for (int x = area.x; x < area.x + area.width; ++x)
        if (Near(canvas_->PixelAt(x, y), colour)) return true;
    return false;
  }

  testing_support::TempDir dir_;
  WindowSkin skin_;
  uint32_t now_ = 1000;
  std::unique_ptr<WindowComposer> composer_;
  std::unique_ptr<platform::Canvas> canvas_;
  WindowTexts texts_;
};

// Rectangles exclude their right and bottom edges: front spans 0,0 to 100,50, so 99,49 is red and
// 100,50 is background.
TEST_F(WindowComposerTest, PicturesFillTheirRectangles) {
  ASSERT_EQ(composer_->Width(), 1280);
  ASSERT_EQ(composer_->Height(), 736);
  struct Row {
    int x, y;
    platform::Argb colour;
  } rows[] = {
      {0, 0, 0xFFFF0000},     {99, 49, 0xFFFF0000},   {100, 50, kBackground},
      {950, 125, 0xFF00FF00}, {650, 150, 0xFF0000FF}, {1279, 735, kBackground},
  };
  composer_->Compose(*canvas_, texts_);
  for (const Row& row : rows) EXPECT_EQ(canvas_->PixelAt(row.x, row.y), row.colour) << row.x << "," << row.y;
}

TEST_F(WindowComposerTest, ButtonShowsTheFrameOfItsState) {
  struct Row {
    ButtonState state;
    platform::Argb colour;
  } rows[] = {{ButtonState::Hidden, kBackground},
              {ButtonState::Normal, kFrames[0]},
              {ButtonState::Hover, kFrames[1]},
              {ButtonState::Pressed, kFrames[2]},
              {ButtonState::Disabled, kFrames[3]}};
  for (const Row& row : rows) {
    // Buttons() is reached by the skin index, 9 here, which is the button placed at 300,300.
    composer_->Buttons()[9].SetState(row.state);
    EXPECT_EQ(Composed(305, 305), row.colour) << static_cast<int>(row.state);
    // 320 is 20 pixels right of the button's left edge, one frame's width past it, so background
    // there shows that only one frame of the strip is drawn.
    EXPECT_EQ(canvas_->PixelAt(320, 305), kBackground) << "one frame wide";
  }
}

// Two buttons in one place (start and stop in the sample skin): the one a
// click reaches is the one seen, never a disabled one drawn over it.
TEST_F(WindowComposerTest, TheButtonAClickReachesIsDrawnOverADisabledOneInItsPlace) {
  const platform::Argb stopFrames[4] = {0xFF101010, 0xFF202020, 0xFF303030, 0xFF404040};
  ui_test::WriteBmp(dir_ / "stop.bmp", 80, 10, [&](int x, int) { return stopFrames[x / 20]; });
  SkinButton stop;
  stop.index = 10;
  stop.picturePath = Path("stop.bmp");
  stop.left = stop.top = 300;
  skin_.buttons.push_back(stop);
  // A new composer so that the third button is part of it; the canvas keeps its size because the
  // background is unchanged.
  composer_ = std::make_unique<WindowComposer>(skin_, [this] { return now_; });
  struct Row {
    ButtonState start, stop;
    platform::Argb colour;
  } rows[] = {{ButtonState::Normal, ButtonState::Disabled, kFrames[0]},
              {ButtonState::Disabled, ButtonState::Normal, stopFrames[0]},
              {ButtonState::Hidden, ButtonState::Disabled, stopFrames[3]}};
  // In the last row start is hidden, so the disabled stop is the only button left in that place
  // and its disabled frame shows.
  for (const Row& row : rows) {
    composer_->Buttons()[9].SetState(row.start);
    composer_->Buttons()[10].SetState(row.stop);
    EXPECT_EQ(Composed(305, 305), row.colour)
        << static_cast<int>(row.start) << "/" << static_cast<int>(row.stop);
  }
}

TEST_F(WindowComposerTest, LabelIsDrawnWithItsButtonOnly) {
  // The area lies inside the labelled button, 800 by 40 at 300,400, whose picture is black and
  // whose text is cyan.
  const platform::Rect labelArea{333, 412, 120, 20};
  Composed(0, 0);
  EXPECT_TRUE(AreaHas(labelArea, 0xFF00FFFF));
  composer_->Buttons()[4].SetState(ButtonState::Hidden);
  Composed(0, 0);
  EXPECT_FALSE(AreaHas(labelArea, 0xFF00FFFF));
}

// A 200-pixel bar at 25 % shows the front picture's last quarter in its first
// quarter; at 0 only the back; at 100 the whole front picture.
TEST_F(WindowComposerTest, ProgressBarShowsTheRightEndOfTheFrontPicture) {
  struct Row {
    double progress;
    int x;
    platform::Argb colour;
  } rows[] = {
      {0.25, 0, FrontColumn(150)},  {0.25, 49, FrontColumn(199)}, {0.25, 50, kBarBack},
      {0.0, 0, kBarBack},           {1.0, 0, FrontColumn(0)},     {1.0, 199, FrontColumn(199)},
      {1.7, 199, FrontColumn(199)},
  };
  // At 0.25 the 200-pixel bar fills 50 pixels with front columns 150 to 199; progress above 1,
  // such as 1.7, is held at the full bar.
  for (const Row& row : rows) {
    texts_.progress = row.progress;
    // kBarY + 5 is the middle row of the 10-pixel-high bar pictures.
    EXPECT_EQ(Composed(kBarX + row.x, kBarY + 5), row.colour) << row.progress << " at " << row.x;
  }
}

TEST(PercentTextTest, HundredIsWholeAndTheRestHasTwoDecimals) {
  struct Row {
    double progress;
    const char* text;
  } rows[] = {{1.0, "100 %"},    {1.2, "100 %"},    {0.99999, "99.99 %"},
              {0.29, "29.00 %"}, {0.25, "25.00 %"}, {0.0, "0.00 %"}};
  // Below 1 the value is cut, not rounded: 0.99999 shows 99.99 % rather than 100.00 %, while
  // anything from 1 up shows 100 % with no decimals.
  for (const Row& row : rows) EXPECT_EQ(PercentText(row.progress), row.text) << row.progress;
  // The bar's value keeps the fraction that rounding would lose: 99.999, not 100.
  EXPECT_EQ(ProgressBarValue(0.99999), 99.999f);
  EXPECT_EQ(ProgressBarValue(1.0), 100.0f);
}

TEST_F(WindowComposerTest, TextsAreDrawnAtTheirPlacesInTheirColours) {
  EXPECT_EQ(ShownServerVersion(""), std::string(ui_texts::kServerVersionUnknown));
  EXPECT_EQ(ShownServerVersion("latest: 2"), "latest: 2");
  texts_.status = "checking";
  Composed(0, 0);
  // These areas lie in the window's bottom band, below the bar at y 600.
  EXPECT_TRUE(AreaHas({617, 700, 130, 20}, 0xFF69A1E8)) << "the unknown server version";
  EXPECT_FALSE(AreaHas({755, 700, 200, 20}, 0xFF69A1E8)) << "no current version text";
  EXPECT_TRUE(AreaHas({5, 690, 90, 30}, 0xFFFFE293)) << "the percentage";
  EXPECT_TRUE(AreaHas({100, 680, 200, 16}, 0xFFFAFCFC)) << "the status";
}

TEST_F(WindowComposerTest, SpinnerFrameFollowsTheClock) {
  CImageProgress& progress = composer_->Progress();
  progress.StartSpinner();
  struct Row {
    uint32_t elapsed;
    int frame;
  } rows[] = {{0, 0}, {99, 0}, {100, 1}, {1150, 11}, {1250, 0}};
  for (const Row& row : rows) {
    now_ = 1000 + row.elapsed;
    EXPECT_EQ(Composed(CProgressSpinner::kX + 2, CProgressSpinner::kY + 2), SpinnerFrame(row.frame))
        << row.elapsed;
  }
  now_ = 1500;
  progress.StartSpinner();
  // Elapsed time is still counted from 1000: 1250 ms gives frame 0, whereas a restart at 1500
  // would leave 750 ms and frame 7.
  now_ = 2250;
  EXPECT_EQ(progress.Spinner()->CurrentFrame(), 0) << "a second start keeps the clock";
  progress.StopSpinner();
  EXPECT_EQ(Composed(CProgressSpinner::kX + 2, CProgressSpinner::kY + 2), kBackground);
}

TEST(ProgressSpinnerTest, FrameFilesKeepTheirTwoDigitPrefix) {
  // After "process0" the number is unpadded, so frames 10 and 11 get three digits.
  EXPECT_EQ(CProgressSpinner::FramePath("C:\\game\\", 9), "C:\\game\\LauncherCfg\\PatchUI\\process09.bmp");
  EXPECT_EQ(CProgressSpinner::FramePath("C:\\game\\", 10), "C:\\game\\LauncherCfg\\PatchUI\\process010.bmp");
  EXPECT_EQ(CProgressSpinner::FramePath("C:\\game\\", 11), "C:\\game\\LauncherCfg\\PatchUI\\process011.bmp");
}

}  // namespace
