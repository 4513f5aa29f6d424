// The launcher's layered window on a real X server shows its web page, once
// complete, in the page's rectangle and nowhere else (a screenshot).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <cstdlib>

#include "launcher/ui/windowed_view.h"
#include "platform/path.h"
#include "platform/screen.h"
#include "tests/launcher/browser/serve_until.h"
#include "tests/launcher/ui/test_pictures.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_display.h"

namespace {

// Matches the page's #2050c0 background at full alpha, so Find counts only page pixels.
constexpr QRgb kPage = 0xFF2050C0;
// The window bitmap's colour; it differs from kPage, so the two are counted apart.
constexpr QRgb kBackground = 0xFF303030;
// The page rectangle in window coordinates: x 60, y 50, 200 by 120.
constexpr platform::Rect kArea{60, 50, 200, 120};

// The bounding box of the screenshot's pixels of `colour`, and their number.
struct Found {
  QRect box;
  int count = 0;
};
// Scans every pixel. Uniting with 1x1 rectangles grows the box to cover all matches, and with no
// match the count stays 0 and the box stays null.
Found Find(const QImage& shot, QRgb colour) {
  Found found;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      if (shot.pixel(x, y) != colour) continue;
      found.box = found.box.united(QRect(x, y, 1, 1));
      ++found.count;
    }
  }
  return found;
}

TEST(BrowserOnScreenTest, CompletePageShowsInsideTheWindowAtItsRectangle) {
  testing_support::TempDir dir;
  dir.Enter();
  testing_support::XvfbDisplay display;
  ASSERT_TRUE(display.running());
  // Pointing Qt at the Xvfb display and removing the offscreen and Wayland settings makes the
  // application open real X windows.
  setenv("DISPLAY", display.Name().c_str(), 1);
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("WAYLAND_DISPLAY");
  const std::string runtime = dir / "run";
  mkdir(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 1);
  ASSERT_TRUE(platform::OpenScreen());

  testing_support::NginxServer nginx;
  ASSERT_TRUE(nginx.running());
  nginx.Put("news/index.html",
            "<!DOCTYPE html><html><head><style>html,body{margin:0;height:100%;background:#2050c0}</style>"
            "</head><body></body></html>");
  ui_test::WriteSolidBmp(dir / "bg.bmp", 400, 300, kBackground);
  WindowSkin skin;
  skin.backgroundPath = platform::FromNativePath(dir / "bg.bmp");
  CWindowedView view(skin, "page on screen");
  ASSERT_TRUE(view.Usable());
  view.SetFlags({false, true, false});
  ASSERT_TRUE(view.CreateBrowser(nginx.Url("/news/"), kArea));
  view.SetVisible(true, false);
  // The page must report ready within 20 s before it is placed in its rectangle.
  ASSERT_TRUE(browser_test::ServeUntil([&] { return view.BrowserReady(); }, 20000));
  view.ShowBrowser(kArea);

  const std::string shotPath = dir / "screen.png";
  Found page, window;
  // Each try paints anew and takes a fresh screenshot; a failed capture or load counts as not yet
  // shown.
  const bool shown = browser_test::ServeUntil(
      [&] {
        view.Paint();
        QImage shot;
        if (!display.Screenshot(shotPath) || !shot.load(QString::fromStdString(shotPath))) return false;
        page = Find(shot, kPage);
        window = Find(shot, kBackground);
        return page.count > 0;
      },
      15000);
  ASSERT_TRUE(shown) << "the page reaches the screen";
  // A box of 200 by 120 holding exactly 24000 matching pixels means the page fills its rectangle
  // with no gaps and no stray page pixels elsewhere.
  EXPECT_EQ(page.box.size(), QSize(kArea.width, kArea.height));
  EXPECT_EQ(page.count, kArea.width * kArea.height);
  // The window's own pixels surround the page at the page's offset.
  EXPECT_EQ(page.box.topLeft() - window.box.topLeft(), QPoint(kArea.x, kArea.y));
  // The window's pixels span the full 400 by 300 background bitmap.
  EXPECT_EQ(window.box.size(), QSize(400, 300));
}

}  // namespace
