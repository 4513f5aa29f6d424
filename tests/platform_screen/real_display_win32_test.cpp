// The layered window as the screen shows it, read back with GrabScreen: only
// where something draws (Windows, or Wine on an X display such as Xvfb with a
// prefix made while DISPLAY was set); Wine's null driver draws nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/canvas.h"
#include "platform/layered_window.h"
#include "platform/message_loop.h"
#include "platform/screen.h"
#include "tests/platform_screen/screen_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

bool WinesNullDriver() {
  wchar_t driver[64] = {};
  DWORD size = sizeof driver;
  return ::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Wine\\Drivers", L"Graphics", RRF_RT_REG_SZ, nullptr,
                        driver, &size) == ERROR_SUCCESS &&
         std::wstring(driver) == L"null";
}

// The screen's pixels in `area`, read back from the grabbed file.
std::unique_ptr<platform::Canvas> Grab(const platform::Rect& area, const std::string& file) {
  if (!platform::GrabScreen(area, file)) return nullptr;
  auto picture = platform::LoadPicture(file);
  if (!picture || picture->Width() != area.width || picture->Height() != area.height) return nullptr;
  auto canvas = platform::CreateCanvas(area.width, area.height);
  canvas->DrawPicture(*picture, {0, 0, area.width, area.height});
  return canvas;
}

// Half-transparent white over `below`, as the screen puts them together.
uint32_t HalfWhiteOver(uint32_t below) {
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t channel = (below >> shift) & 0xFF;
    out |= (0x80 + (channel * (255 - 0x80) + 127) / 255) << shift;
  }
  return out;
}

TEST(RealDisplayWin32, TheScreenShowsTheWindowsPixelsOverWhatIsBelow) {
  if (WinesNullDriver()) {
    GTEST_SKIP() << "Wine's null graphics driver draws nothing: run under an X display (Xvfb) with a "
                    "prefix made while DISPLAY was set";
  }
  ASSERT_TRUE(platform::OpenScreen());
  auto window = platform::CreateLayeredWindow("shown", 200, 100);
  ASSERT_NE(window, nullptr);
  const platform::Rect frame = window->Frame();
  // The window and 10 pixels of the screen either side.
  const platform::Rect area{frame.x - 10, frame.y, frame.width + 20, frame.height};
  testing_support::TempDir dir;
  const std::string file = screen_test::LauncherPath(dir / "shot.png");
  auto below = Grab(area, file);
  ASSERT_NE(below, nullptr);

  auto canvas = platform::CreateCanvas(200, 100);
  canvas->Fill({0, 0, 100, 100}, 0xFF336699);
  canvas->Fill({100, 0, 100, 100}, 0x80FFFFFF);
  window->Update(*canvas);
  window->SetVisible(true);
  std::unique_ptr<platform::Canvas> shown;
  // Drawn once the display has served the window.
  EXPECT_TRUE(platform::PumpMessagesUntil(
      [&] {
        shown = Grab(area, file);
        return shown && shown->PixelAt(10 + 50, 50) == 0xFF336699;
      },
      10000));
  ASSERT_NE(shown, nullptr);
  struct Row {
    const char* where;
    int x, y;
    uint32_t expected;
  } rows[] = {
      {"opaque", 10 + 50, 50, 0xFF336699},
      {"opaque corner", 10, 0, 0xFF336699},
      {"half transparent", 10 + 150, 50, HalfWhiteOver(below->PixelAt(10 + 150, 50))},
      {"left of the window", 5, 50, below->PixelAt(5, 50)},
      {"right of the window", area.width - 5, 50, below->PixelAt(area.width - 5, 50)},
  };
  for (const Row& r : rows) {
    EXPECT_TRUE(screen_test::Near(shown->PixelAt(r.x, r.y), r.expected, 2))
        << r.where << ": " << std::hex << shown->PixelAt(r.x, r.y) << " not " << r.expected;
  }
}

}  // namespace
