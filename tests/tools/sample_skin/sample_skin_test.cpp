// Paints the sample skin with the real program and checks it against the
// sample layout as the launcher reads it: every picture it names loads, the
// pictures fit their places, the strips hold whole frames, the spinner's
// twelve frames carry the launcher's names and the background under them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QImage>
#include <QRect>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/app/layout_file.h"
#include "launcher/update/string_table.h"
#include "platform/path.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// kTool is the sample-skin program from the build's binary folder, which paints a skin into the
// folder it is given. kSampleLayout is the sample layout in the source tree; SetUp copies it into
// each painted folder.
const std::string kTool = testing_support::BinDir() + "/sample-skin";
const std::string kSampleLayout =
    testing_support::SourceDir() + "/sample/release/Bin/LauncherCfg/NewLauncherCfg.xml";

// Where the launcher draws the unpacking spinner, and its frame files.
const QPoint kSpinnerAt(1191, 580);
// The index is appended after "process0", so the names run process00.bmp to process09.bmp and then
// process010.bmp and process011.bmp. That is why a later test expects process10.bmp to be absent.
std::vector<std::string> SpinnerFiles() {
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("LauncherCfg/PatchUI/process0" + std::to_string(i) + ".bmp");
  return names;
}

// Runs the tool with stderr merged into stdout and returns its exit code, or -1 when it did not
// exit normally. Both paths are wrapped in single quotes, so neither may contain one.
int Paint(const std::string& folder) {
  const std::string command = "'" + kTool + "' '" + folder + "' 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SampleSkinTest : public ::testing::Test {
 protected:
  // The private runtime folder (mode 0700) and Qt's offscreen platform are set before painting, so
  // the tool needs no display. A failed paint stops SetUp, and gtest then skips the test body.
  void SetUp() override {
    mkdir((runtime_ / "run").c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", (runtime_ / "run").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_EQ(Paint(dir_.path()), 0);
    // The layout read as the launcher reads it, from the painted folder.
    dir_.Enter();
    // ReadLayout below gets a relative launcher path with a backslash. It is resolved from the
    // painted folder entered above, so the layout must sit among the painted files.
    WriteFile(dir_ / "LauncherCfg/NewLauncherCfg.xml", ReadFile(kSampleLayout));
    StringTable::Load({});
    Layout layout;
    PatchException error;
    // On failure the parser's message is printed. Only the parsed values are kept, and every test
    // reads them.
    ASSERT_TRUE(ReadLayout("LauncherCfg\\NewLauncherCfg.xml", "", layout, error)) << error.GetMessage();
    values_ = layout.values;
  }

  // A picture the layout names (a launcher path below the folder).
  QImage Picture(const std::string& layoutPath) const {
    // Layout paths use launcher separators, so they are converted before joining them to dir_. A
    // missing or unreadable file yields a null QImage.
    return QImage(QString::fromStdString(dir_ / platform::ToNativePath(layoutPath)));
  }

  // Gathers the named buttons and the lobby buttons into one list. The pointers point into values_
  // and stay valid only while it is unchanged.
  std::vector<const LayoutButton*> AllButtons() const {
    std::vector<const LayoutButton*> all;
    for (const auto& entry : values_.buttons) all.push_back(&entry.second);
    for (const auto& button : values_.lobbyButtons) all.push_back(&button);
    return all;
  }

  TempDir runtime_;
  TempDir dir_;
  LayoutValues values_;
};

TEST_F(SampleSkinTest, EveryPictureTheLayoutNamesLoadsAndFitsItsPlace) {
  const QImage background = Picture(values_.backgroundPath);
  ASSERT_FALSE(background.isNull()) << values_.backgroundPath;
  EXPECT_EQ(qAlpha(background.pixel(0, 0)), 0) << "rounded window: the corners are see-through";

  // Painted at their places' sizes: the window never scales them.
  for (const LayoutPicture* picture : {&values_.front, &values_.info, &values_.lobby}) {
    const QImage image = Picture(picture->path);
    ASSERT_FALSE(image.isNull()) << picture->path;
    // Picture rectangles keep a and b as left and top, and c and d as right and bottom, exclusive.
    // For example, a=10 and c=110 give a 100-pixel width.
    EXPECT_EQ(image.width(), picture->rect.c - picture->rect.a) << picture->path;
    EXPECT_EQ(image.height(), picture->rect.d - picture->rect.b) << picture->path;
    EXPECT_TRUE(background.rect().contains(QRect(QPoint(picture->rect.a, picture->rect.b), image.size())))
        << picture->path;
  }

  const QImage back = Picture(values_.progressBackPath), mid = Picture(values_.progressMidPath);
  ASSERT_FALSE(back.isNull());
  ASSERT_FALSE(mid.isNull());
  EXPECT_TRUE(back.size() == mid.size()) << "the back is drawn at the front picture's size";
  // QRect::bottom() is top + height - 1, so a bar at y=600 with height 80 has bottom 679 and still
  // passes the check below.
  const QRect bar(values_.progressX, values_.progressY, mid.width(), mid.height());
  EXPECT_TRUE(background.rect().contains(bar));
  EXPECT_LT(bar.bottom(), 680) << "the bar stays above the status line";

  for (const LayoutButton* button : AllButtons())
    EXPECT_FALSE(Picture(button->picturePath).isNull()) << button->picturePath;
}

TEST_F(SampleSkinTest, ButtonStripsHoldDistinctWholeFramesClearOfTheBrowserAndTheSpinner) {
  const QRect window = Picture(values_.backgroundPath).rect();
  const LayoutRect& b = values_.browserRect;
  const QRect browser(b.a, b.b, b.c, b.d);
  // The spinner covers the first frame's size at its fixed place. Buttons must not overlap it.
  const QRect spinner(kSpinnerAt, Picture(SpinnerFiles()[0]).size());
  for (const LayoutButton* button : AllButtons()) {
    const QImage strip = Picture(button->picturePath);
    ASSERT_FALSE(strip.isNull()) << button->picturePath;
    // The strip is cut into frameCount equal slices. For example, a 300-pixel strip with 3 frames
    // gives frames at x 0, 100 and 200, each 100 wide.
    ASSERT_EQ(strip.width() % button->frameCount, 0) << button->picturePath;
    const int frameWidth = strip.width() / button->frameCount;
    std::vector<QImage> frames;
    for (int i = 0; i < button->frameCount; ++i)
      frames.push_back(strip.copy(i * frameWidth, 0, frameWidth, strip.height()));
    // Each pair of frames is compared once, so no two states of a button look alike.
    for (size_t i = 0; i < frames.size(); ++i)
      for (size_t j = i + 1; j < frames.size(); ++j)
        EXPECT_NE(frames[i], frames[j]) << button->picturePath << " frames " << i << " and " << j;

    // On the window a button takes one frame's width, not the width of the whole strip.
    const QRect place(button->left, button->top, frameWidth, strip.height());
    EXPECT_TRUE(window.contains(place)) << button->tip;
    EXPECT_FALSE(place.intersects(browser)) << button->tip << " lies on the web page";
    EXPECT_FALSE(place.intersects(spinner)) << button->tip << " lies under the spinner";
  }
}

TEST_F(SampleSkinTest, SpinnerFramesCarryTheLaunchersNamesAndTheBackgroundUnderThem) {
  const QImage background = Picture(values_.backgroundPath);
  std::vector<QImage> frames;
  for (const std::string& name : SpinnerFiles()) {
    frames.push_back(QImage(QString::fromStdString(dir_ / name)));
    ASSERT_FALSE(frames.back().isNull()) << name;
  }
  struct stat unused;
  // stat fails when the file does not exist. This confirms the painter used the launcher's names
  // and not a two-digit index.
  EXPECT_NE(stat((dir_ / "LauncherCfg/PatchUI/process10.bmp").c_str(), &unused), 0);

  const QSize size = frames[0].size();
  EXPECT_GE(background.width(), kSpinnerAt.x() + size.width());
  EXPECT_GE(background.height(), kSpinnerAt.y() + size.height());
  // Frames are opaque (the file format keeps no alpha): their corners must be
  // the background they cover, and no picture may lie between.
  const QRect spinner(kSpinnerAt, size);
  // c-1 and d-1 turn the exclusive right and bottom edges into QRect's inclusive corner.
  for (const LayoutPicture* picture : {&values_.front, &values_.info, &values_.lobby})
    EXPECT_FALSE(spinner.intersects(
        QRect(QPoint(picture->rect.a, picture->rect.b), QPoint(picture->rect.c - 1, picture->rect.d - 1))))
        << picture->path;
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_TRUE(frames[i].size() == size) << i;
    // Only the red, green and blue bits are compared. The top-left pixel of each frame must match
    // the background pixel at the spinner's place.
    EXPECT_EQ(frames[i].pixel(0, 0) & 0xFFFFFFu, background.pixel(kSpinnerAt) & 0xFFFFFFu) << i;
    for (size_t j = i + 1; j < frames.size(); ++j) EXPECT_NE(frames[i], frames[j]) << i << " and " << j;
  }
}

// A second painting into a fresh folder must give byte-identical spinner frames and the five
// listed skin pictures. Other files are not compared.
TEST_F(SampleSkinTest, ASecondPaintingWritesTheSameBytes) {
  TempDir again;
  ASSERT_EQ(Paint(again.path()), 0);
  std::vector<std::string> names = SpinnerFiles();
  for (const char* skin : {"bg", "front", "btn_update", "lobby_0", "progress_mid"})
    names.push_back(std::string("LauncherCfg/Skin/") + skin + ".png");
  for (const std::string& name : names) EXPECT_EQ(ReadFile(again / name), ReadFile(dir_ / name)) << name;
}

}  // namespace
