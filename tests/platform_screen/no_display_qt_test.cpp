#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/canvas.h"
#include "platform/layered_window.h"
#include "platform/screen.h"
#include "tests/platform_screen/screen_test_support.h"

namespace {

struct NoDisplay {
  const char* name;
  const char* display;  // null: not set
  const char* says;     // what standard error starts with or holds
};

class ScreenWithoutDisplay : public testing::TestWithParam<NoDisplay> {};

// In a child process, before anything starts Qt: the screen is refused
// without ending the process, and pictures, text and the headless answers
// still work.
int OpenWithout(const NoDisplay& c) {
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("WAYLAND_DISPLAY");
  if (c.display) {
    setenv("DISPLAY", c.display, 1);
  } else {
    unsetenv("DISPLAY");
  }
  if (platform::OpenScreen() || platform::ScreenOpen()) return 1;
  if (platform::CreateLayeredWindow("w", 10, 10) != nullptr) return 2;
  std::string path;
  if (platform::ChooseOpenFile("*.x", "Text (*.x)|*.x||", path)) return 3;
  auto canvas = platform::CreateCanvas(60, 20);
  canvas->DrawText("\xb7\xfe\xce\xf1\xc6\xf7", {"\xce\xa2\xc8\xed\xd1\xc5\xba\xda", 9}, 0xFFFFFFFF,
                   {0, 0, 60, 20});
  if (screen_test::InkBounds(*canvas).width == 0) return 4;
  return 0;
}

TEST_P(ScreenWithoutDisplay, OpenScreenAnswersFalseAndCanvasesStillDraw) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(OpenWithout(GetParam())), testing::ExitedWithCode(0), GetParam().says);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenWithoutDisplay,
                         testing::Values(NoDisplay{"NoneSet", nullptr, "^window w: no screen"},
                                         // No X server answers there.
                                         NoDisplay{"NobodyAnswers", ":4193", "screen: .*display"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
