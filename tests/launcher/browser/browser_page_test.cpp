// The window's web page on a real engine, served by a real nginx: hidden
// while it loads, shown when complete, drawn only inside its rectangle; a
// page that never completes stays away; no context menu; the wheel and keys
// scroll it; a browser that cannot be made leaves the window without a page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

#include "platform/qt/browser_qt.h"
#include "tests/launcher/browser/browser_test_env.h"
#include "tests/support/nginx_server.h"

namespace {

using browser_test::kBackground;

constexpr platform::Argb kPageColour = 0xFF2050C0;
constexpr platform::Rect kArea{60, 50, 200, 120};

class BrowserPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Enter();  // the launcher log lands there
    browser_test::UseOffscreenWebEngine();
    ASSERT_TRUE(nginx_.running());
    nginx_.Put("news/index.html", browser_test::Page("#2050c0"));
    view_ = browser_test::MakeView(dir_);
    ASSERT_TRUE(view_->Usable());
  }
  platform::Argb PixelAt(int x, int y) const { return view_->Picture()->PixelAt(x, y); }
  // Shows the page once ready and paints until its pixels arrive.
  void ShowWhenReady() {
    ASSERT_TRUE(browser_test::ServeUntil([&] { return view_->BrowserReady(); }, 20000));
    view_->ShowBrowser({kArea.x - 10, kArea.y - 10, kArea.width + 20, kArea.height + 20});
    ASSERT_TRUE(browser_test::ServeUntil(
        [&] {
          view_->Paint();
          return PixelAt(kArea.x + 100, kArea.y + 60) == kPageColour;
        },
        10000))
        << "the page's pixels reach the window's picture";
  }

  testing_support::TempDir dir_;
  // Never completes: one byte a second.
  testing_support::NginxServer nginx_{"location /slow/ { alias www/news/; limit_rate 1; }"};
  std::unique_ptr<CWindowedView> view_;
};

TEST_F(BrowserPageTest, CompletePageIsHiddenUntilShownThenFillsExactlyItsRectangle) {
  ASSERT_TRUE(view_->CreateBrowser(nginx_.Url("/news/"), kArea));
  view_->Paint();
  EXPECT_EQ(PixelAt(kArea.x + 100, kArea.y + 60), kBackground) << "hidden while it loads";

  ShowWhenReady();
  const struct {
    int x, y;
    bool onPage;
  } points[] = {
      {kArea.x, kArea.y, true},
      {kArea.x + kArea.width - 1, kArea.y + kArea.height - 1, true},
      {kArea.x - 1, kArea.y, false},
      {kArea.x, kArea.y - 1, false},
      {kArea.x + kArea.width, kArea.y + kArea.height - 1, false},
      {kArea.x + kArea.width - 1, kArea.y + kArea.height, false},
      {5, 5, false},
  };
  for (const auto& p : points) {
    EXPECT_EQ(PixelAt(p.x, p.y), p.onPage ? kPageColour : kBackground) << p.x << "," << p.y;
  }
  EXPECT_TRUE(view_->BrowserReady()) << "once complete, always ready";
}

TEST_F(BrowserPageTest, PageThatNeverCompletesIsNotReadyAndNeverDrawn) {
  ASSERT_TRUE(view_->CreateBrowser(nginx_.Url("/slow/"), kArea));
  EXPECT_FALSE(view_->BrowserReady());
  EXPECT_FALSE(view_->BrowserReady());
  view_->SetVisible(true, false);
  EXPECT_TRUE(view_->PaintedOnce()) << "the window shows without its page";
  EXPECT_EQ(PixelAt(kArea.x + 100, kArea.y + 60), kBackground);
}

TEST_F(BrowserPageTest, RightClickOnThePageOpensNoContextMenu) {
  ASSERT_TRUE(view_->CreateBrowser(nginx_.Url("/news/"), kArea));
  ShowWhenReady();
  QWidget* page = platform::qt::BrowserWidget(*view_->BrowserHost()->Browser());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->contextMenuPolicy(), Qt::NoContextMenu);
  // The window never hands the page a right button; the page's own widget
  // gets one here, as the engine would from the system.
  QWidget* target = page->focusProxy();
  ASSERT_NE(target, nullptr);
  const QPointF at(50, 50);
  QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::RightButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  QCoreApplication::sendEvent(target, &release);
  const auto menuShown = [] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<QMenu*>(widget) && widget->isVisible()) return true;
    }
    return false;
  };
  EXPECT_FALSE(browser_test::ServeUntil(menuShown, 1500));
}

// The page keeps its look without scroll bars, yet scrolls: the wheel over
// it, and the keys while the pointer is over it, reach the engine.
TEST_F(BrowserPageTest, WheelAndKeysOverThePageScrollIt) {
  constexpr platform::Argb kBelow = 0xFF20C050;  // from 150 pixels down
  nginx_.Put("long/index.html", browser_test::Page("#2050c0",
                                                   "<div style='height:150px'></div>"
                                                   "<div style='height:3000px;background:#20c050'></div>"));
  ASSERT_TRUE(view_->CreateBrowser(nginx_.Url("/long/"), kArea));
  ShowWhenReady();
  const int x = kArea.x + 100, bottom = kArea.y + kArea.height - 5;
  const auto bottomIs = [&](platform::Argb colour) {
    return browser_test::ServeUntil(
        [&] {
          view_->Paint();
          return PixelAt(x, bottom) == colour;
        },
        5000);
  };
  const auto key = [&](Qt::Key code) {
    for (platform::KeyEventKind kind : {platform::KeyEventKind::Press, platform::KeyEventKind::Release}) {
      platform::KeyEvent event;
      event.kind = kind;
      event.nativeKey = code;
      view_->HandleKey(event);
    }
  };
  ASSERT_TRUE(bottomIs(kPageColour));

  view_->HandleMouse({platform::MouseEventKind::Move, 5, 5, false});
  key(Qt::Key_End);
  EXPECT_FALSE(bottomIs(kBelow)) << "a key with the pointer off the page scrolled it";

  view_->HandleMouse({platform::MouseEventKind::Move, x, kArea.y + 20, false});
  platform::MouseEvent wheel{platform::MouseEventKind::Wheel, x, kArea.y + 20, false};
  wheel.wheelDelta = -120;  // towards the player: down the page
  view_->HandleMouse(wheel);
  EXPECT_TRUE(bottomIs(kBelow)) << "the wheel scrolls the page";

  // The engine takes a wheel notch as a scroll gesture that ends a moment
  // later; a key in between is part of no scroll of its own, as for a
  // player who presses it while the wheel still turns.
  browser_test::ServeUntil([] { return false; }, 500);
  key(Qt::Key_Home);
  EXPECT_TRUE(bottomIs(kPageColour)) << "Home with the pointer over the page scrolls it back";
}

struct CreationFailure {
  const char* name;
  platform::Rect area;
  bool engine;  // false: the engine cannot run here
};

class BrowserCreationFailureTest : public BrowserPageTest,
                                   public ::testing::WithParamInterface<CreationFailure> {};

TEST_P(BrowserCreationFailureTest, WindowHasNoPageAndPaintsOn) {
  const CreationFailure& row = GetParam();
  if (!row.engine) {
    view_->SetBrowserFactory([](const platform::Rect&, platform::BrowserPlacement) { return nullptr; });
  }
  EXPECT_FALSE(view_->CreateBrowser(nginx_.Url("/news/"), row.area));
  EXPECT_EQ(view_->BrowserHost(), nullptr);
  EXPECT_FALSE(view_->BrowserReady());
  view_->ShowBrowser(row.area);
  view_->SetVisible(true, false);
  EXPECT_TRUE(view_->PaintedOnce());
  EXPECT_EQ(PixelAt(100, 100), kBackground);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrowserCreationFailureTest,
                         ::testing::Values(CreationFailure{"NoWidth", {60, 50, 0, 120}, true},
                                           CreationFailure{"NoHeight", {60, 50, 200, -4}, true},
                                           CreationFailure{"NoEngine", kArea, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
