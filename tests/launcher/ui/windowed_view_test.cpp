// The windowed view between controller and screen: when it repaints, what
// the window's flags do to a paint, and where the window's input goes. The
// layered window is a recording stand-in for the screen.
#include "launcher/ui/windowed_view.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/message_loop.h"
#include "platform/path.h"
#include "tests/launcher/ui/test_pictures.h"
#include "tests/support/temp_dir.h"

namespace {

// Stands in for the screen. Each call is written into a Record the fixture owns, so tests can
// count updates and call the handlers the view registered, even after the window itself belongs to
// the view.
class RecordingWindow : public platform::LayeredWindow {
 public:
  struct Record {
    int updates = 0, drags = 0, minimised = 0, raised = 0;
    bool visible = false;
    MouseHandler mouse;
    CloseHandler close;
    ActivationHandler activation;
  };
  // The Record must outlive the window. The fixture declares window_ before view_, so the view and
  // its window are destroyed first.
  explicit RecordingWindow(Record& record) : r_(record) {}
  void SetMouseHandler(MouseHandler handler) override { r_.mouse = std::move(handler); }
  void SetKeyHandler(KeyHandler) override {}
  void SetCloseHandler(CloseHandler handler) override { r_.close = std::move(handler); }
  void SetActivationHandler(ActivationHandler handler) override { r_.activation = std::move(handler); }
  void SetTitle(const std::string&) override {}
  void Update(const platform::Canvas&) override { ++r_.updates; }
  void SetVisible(bool visible) override { r_.visible = visible; }
  bool IsVisible() const override { return r_.visible; }
  void BringToFront() override { ++r_.raised; }
  void Minimise() override { ++r_.minimised; }
  void StartDrag() override { ++r_.drags; }
  platform::Rect Frame() const override { return {}; }

 private:
  Record& r_;
};

class WindowedViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_test::UseOffscreenScreen();
    ui_test::WriteSolidBmp(dir_ / "bg.bmp", 400, 300, 0xFF000000);
    ui_test::WriteSolidBmp(dir_ / "strip.bmp", 80, 10, 0xFF808080);
    WindowSkin skin;
    skin.backgroundPath = platform::FromNativePath(dir_ / "bg.bmp");
    SkinButton button;
    button.index = 9;
    button.picturePath = platform::FromNativePath(dir_ / "strip.bmp");
    button.left = 100;
    button.top = 100;
    skin.buttons = {button};
    view_ = std::make_unique<CWindowedView>(skin, "test", std::make_unique<RecordingWindow>(window_));
    ASSERT_TRUE(view_->Usable());
    // A real window whose procedure records each message with its wParam; the view's commands are
    // sent here.
    owner_ = platform::CreateWindow(
        "ViewOwnerTest", "owner",
        [this](platform::WindowHandle, uint32_t message, platform::WParam w, platform::LParam) {
          received_.push_back({message, w});
          return platform::LResult(0);
        });
    view_->SetCommandTarget(owner_);
  }
  void TearDown() override { platform::DestroyWindow(owner_); }
  std::vector<std::pair<uint32_t, platform::WParam>> Received() {
    // The predicate never holds, so this pumps for the full 50 ms, letting posted messages reach
    // the owner before the list is returned.
    platform::PumpMessagesUntil([] { return false; }, 50);
    return received_;
  }
  void Mouse(platform::MouseEventKind kind, int x, int y, bool down) { window_.mouse({kind, x, y, down}); }

  testing_support::TempDir dir_;
  RecordingWindow::Record window_;
  std::unique_ptr<CWindowedView> view_;
  platform::WindowHandle owner_ = 0;
  std::vector<std::pair<uint32_t, platform::WParam>> received_;
};

TEST_F(WindowedViewTest, PaintFollowsTheControllersFlags) {
  struct Row {
    const char* name;
    ViewFlags flags;
    bool composed, visibleAfter;
  } rows[] = {
      {"not ready", {false, false, false}, false, true},
      {"minimised", {false, true, true}, false, true},
      {"ready", {false, true, false}, true, true},
      {"to stay hidden", {true, true, false}, true, false},
  };
  // In the rows, with the second flag false nothing is composed, and with the third (minimised)
  // nothing is composed either. With the first flag set, the view composes and then hides the
  // window.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Reset on each row, since a previous row may have hidden the window.
    window_.visible = true;
    const int before = window_.updates;
    view_->SetFlags(row.flags);
    view_->Paint();
    EXPECT_EQ(window_.updates - before, row.composed ? 1 : 0);
    EXPECT_EQ(window_.visible, row.visibleAfter);
  }
}

// Only a picture on the screen counts as painted: a run whose window stays
// hidden never waits for the web page.
TEST_F(WindowedViewTest, AHiddenWindowsCompositionIsNoPaint) {
  window_.visible = true;
  view_->SetFlags({true, true, false});
  // Composes but leaves the window hidden, which must not count as painted.
  view_->Paint();
  ASSERT_FALSE(window_.visible);
  EXPECT_FALSE(view_->PaintedOnce());
  view_->SetFlags({false, true, false});
  view_->SetVisible(true, false);
  EXPECT_TRUE(view_->PaintedOnce());
}

// Changes wait for the timer; a tick with nothing new draws nothing, unless
// the spinner turns.
TEST_F(WindowedViewTest, RepaintsOnlyAtTheTimerAndOnlyWhenSomethingChanged) {
  view_->SetFlags({false, true, false});
  view_->OnPaintTimer();
  const int first = window_.updates;
  view_->SetTotalProgress(0.5);
  view_->SetStatusText("downloading");
  // The setters only mark the change; nothing reaches the window before the next tick.
  EXPECT_EQ(window_.updates, first);
  view_->OnPaintTimer();
  EXPECT_EQ(window_.updates, first + 1);
  view_->OnPaintTimer();
  // Nothing changed since the last tick, so there is no update.
  EXPECT_EQ(window_.updates, first + 1);
  view_->SetSpinner(true);
  view_->OnPaintTimer();
  view_->OnPaintTimer();
  // While the spinner turns every tick draws: two ticks give two updates.
  EXPECT_EQ(window_.updates, first + 3);
  view_->SetSpinner(false);
  view_->OnPaintTimer();
  view_->OnPaintTimer();
  // Stopping the spinner is itself a change and is drawn once; the tick after it draws nothing.
  EXPECT_EQ(window_.updates, first + 4);
}

TEST_F(WindowedViewTest, InputReachesTheControllerAsItsMessages) {
  view_->SetFlags({false, true, false});
  // 10,10 is outside the button at 100,100, so the press lands on the background.
  Mouse(platform::MouseEventKind::Press, 10, 10, true);
  EXPECT_EQ(window_.drags, 1) << "a press on the background drags";
  Mouse(platform::MouseEventKind::Release, 10, 10, false);
  const int updates = window_.updates;
  Mouse(platform::MouseEventKind::Press, 105, 105, true);
  EXPECT_GT(window_.updates, updates) << "the pressed frame shows at once";
  Mouse(platform::MouseEventKind::Release, 105, 105, false);
  EXPECT_EQ(window_.drags, 1);
  window_.close();
  window_.activation(true);
  // The release on button 9 sends its index as a command, closing sends command 1, and activation
  // sends WM_ACTIVATEAPP with 1, in that order.
  EXPECT_EQ(Received(),
            (std::vector<std::pair<uint32_t, platform::WParam>>{
                {platform::WM_COMMAND, 9}, {platform::WM_COMMAND, 1}, {platform::WM_ACTIVATEAPP, 1}}));
}

}  // namespace
