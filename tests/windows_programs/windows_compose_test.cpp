// The window's picture of the sample skin composed by the Windows build on
// GDI+ (compose-window.exe under Wine) and by this build on Qt, in the same
// state: the same pixels everywhere but where texts inked, and each text
// inked at the same place in about the same size (each system rasterises
// type its own way).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/path.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using platform::Rect;

struct Composed {
  int width = 0, height = 0;
  std::vector<platform::Argb> pixels;
  std::vector<Rect> ink;
};

// The PNG's pixels (not premultiplied) and the ink file's rectangles.
Composed ReadComposed(const std::string& png, const std::string& inkFile) {
  Composed composed;
  auto picture = platform::LoadPicture(platform::FromNativePath(png));
  if (!picture) return composed;
  composed.width = picture->Width();
  composed.height = picture->Height();
  auto canvas = platform::CreateCanvas(composed.width, composed.height);
  canvas->Clear(0);
  canvas->DrawPicture(*picture, {0, 0, composed.width, composed.height});
  for (int y = 0; y < composed.height; ++y)
    for (int x = 0; x < composed.width; ++x) composed.pixels.push_back(canvas->PixelAt(x, y));
  std::ifstream in(inkFile);
  for (Rect r; in >> r.x >> r.y >> r.width >> r.height;) composed.ink.push_back(r);
  return composed;
}

bool Within(const Rect& r, int x, int y, int margin) {
  return x >= r.x - margin && x < r.x + r.width + margin && y >= r.y - margin && y < r.y + r.height + margin;
}

int ChannelDistance(platform::Argb a, platform::Argb b) {
  int most = 0;
  for (int shift = 0; shift < 32; shift += 8)
    most = std::max(most,
                    std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return most;
}

class WindowsComposeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(testing_support::SourceDir() + "/sample/release/Bin", bin_, fs::copy_options::recursive);
    const auto painted = testing_support::RunProgram(testing_support::BinDir() + "/sample-skin", {bin_});
    ASSERT_EQ(painted.exitCode, 0) << painted.output;
  }

  // The same window state on both systems: Chinese and Latin texts, the bar
  // part-way.
  std::vector<std::string> State(const std::string& pathPrefix, const std::string& name) const {
    return {pathPrefix + bin_, pathPrefix + (dir_ / (name + ".png")),
            "--ink",           pathPrefix + (dir_ / (name + ".ink")),
            "--status",        "正在下载文件",
            "--size",          "12.50MB",
            "--current",       "当前版本: 1.0.0.1",
            "--server",        "服务器版本: 1.0.0.2",
            "--progress",      "0.4242"};
  }

  testing_support::TempDir dir_;
  const std::string bin_ = dir_ / "Bin";
};

TEST_F(WindowsComposeTest, GdiPlusPictureMatchesQtOutsideTheTextsAndTheTextsSitAlike) {
  const auto qt =
      testing_support::RunProgram(testing_support::BinDir() + "/compose-window", State("", "qt"));
  ASSERT_EQ(qt.exitCode, 0) << qt.output;
  std::vector<std::string> windowsArguments = {testing_support::WindowsBinDir() + "/compose-window.exe"};
  for (const std::string& argument : State("Z:", "gdiplus")) windowsArguments.push_back(argument);
  const auto gdiplus = testing_support::RunProgram("wine", windowsArguments);
  ASSERT_EQ(gdiplus.exitCode, 0) << gdiplus.output;

  const Composed a = ReadComposed(dir_ / "qt.png", dir_ / "qt.ink");
  const Composed b = ReadComposed(dir_ / "gdiplus.png", dir_ / "gdiplus.ink");
  ASSERT_GT(a.width, 0);
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);

  // Every text of the state, in drawing order, on both.
  ASSERT_GE(a.ink.size(), 5u);
  ASSERT_EQ(a.ink.size(), b.ink.size());
  for (size_t i = 0; i < a.ink.size(); ++i) {
    SCOPED_TRACE("text " + std::to_string(i));
    const Rect& p = a.ink[i];
    const Rect& q = b.ink[i];
    EXPECT_LE(std::abs(p.x - q.x), 3);
    EXPECT_LE(std::abs(p.y - q.y), 4);
    EXPECT_LE(std::abs(p.height - q.height), 5);
    EXPECT_LE(std::abs(p.width - q.width), std::max(p.width, q.width) / 4 + 2);
  }

  // Elsewhere the pictures, buttons and bar are the same pixels; the
  // premultiplied storage may round a translucent pixel by one or two.
  int differing = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      bool text = false;
      for (const Rect& r : a.ink) text = text || Within(r, x, y, 3);
      for (const Rect& r : b.ink) text = text || Within(r, x, y, 3);
      const size_t at = static_cast<size_t>(y) * a.width + x;
      if (text || ChannelDistance(a.pixels[at], b.pixels[at]) <= 2) continue;
      if (differing++ == 0) {
        firstX = x;
        firstY = y;
      }
    }
  }
  EXPECT_EQ(differing, 0) << "first at " << firstX << "," << firstY;
}

}  // namespace
