/*
 * Tests the Qt layered window on the offscreen screen. The fixture creates a window, finds its
 * QWidget among the top-level widgets by title, and records every mouse event the owner's handler
 * receives. Tests feed synthetic Qt events straight to that widget with sendEvent, which runs
 * synchronously, so the handlers have run by the time each call returns. The tests check the
 * canvas size and pixels, mouse, wheel and key delivery, dragging without a window manager, close
 * requests, and deleting the window from inside its own handler.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include "platform/layered_window.h"
#include "platform/screen.h"
#include "tests/platform_screen/screen_test_support.h"

namespace {

using platform::MouseEvent;
using platform::MouseEventKind;

using Seen = screen_test::SeenMouse;

// A layered window on the offscreen screen, its widget, and what its owner heard.
class LayeredWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::OpenScreen());
    window_ = platform::CreateLayeredWindow("\xb5\xc7\xc2\xbd", 100, 50);  // "登陆"
    ASSERT_NE(window_, nullptr);
    // Finding the widget by its UTF-8 title also checks that the title's bytes passed to
    // CreateLayeredWindow were converted. If titles match more than once, the last match wins.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->windowTitle() == QString::fromUtf8("\xe7\x99\xbb\xe9\x99\x86")) widget_ = w;
    }
    ASSERT_NE(widget_, nullptr);
    window_->SetMouseHandler([this](const MouseEvent& e) {
      seen_.push_back({e.kind, e.x, e.y, e.leftDown});
    });
  }

  // The pointer as the system reports it: window-local and screen positions.
  void Mouse(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons, int dx = 0,
             int dy = 0) {
    // The screen position is the frame origin plus the local point plus (dx, dy). For example,
    // local (10, 10) with dx 30 and dy 20 gives (f.x + 40, f.y + 30). This lets a drag move the
    // pointer on screen while the local point stays put.
    platform::Rect f = window_->Frame();
    QPointF local(x, y), global(f.x + x + dx, f.y + y + dy);
    QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget_, &event);
  }

  std::unique_ptr<platform::LayeredWindow> window_;
  QWidget* widget_ = nullptr;
  std::vector<Seen> seen_;
};

TEST_F(LayeredWindowTest, TakesTheCanvasSizeAndShowsItsPixels) {
  EXPECT_FALSE(window_->IsVisible());
  auto canvas = platform::CreateCanvas(120, 80);
  // The left half is opaque. The right half has alpha 0x80, where unpremultiplying the grabbed
  // pixel can round, hence Near.
  canvas->Fill({0, 0, 60, 80}, 0xFF336699);
  canvas->Fill({60, 0, 60, 80}, 0x80FFFFFF);
  // The frame takes the canvas size, 120x80, not the 100x50 given at creation.
  window_->Update(*canvas);
  platform::Rect frame = window_->Frame();
  EXPECT_EQ(frame.width, 120);
  EXPECT_EQ(frame.height, 80);
  window_->SetVisible(true);
  EXPECT_TRUE(window_->IsVisible());
  QImage shown = widget_->grab().toImage();
  ASSERT_EQ(shown.size(), QSize(120, 80));
  EXPECT_EQ(qUnpremultiply(shown.pixel(10, 10)), 0xFF336699u);
  EXPECT_TRUE(screen_test::Near(qUnpremultiply(shown.pixel(100, 70)), 0x80FFFFFF))
      << std::hex << shown.pixel(100, 70);
  window_->SetVisible(false);
  EXPECT_FALSE(window_->IsVisible());
}

TEST_F(LayeredWindowTest, MouseReachesTheOwnerInWindowCoordinates) {
  Mouse(QEvent::MouseMove, 5, 6, Qt::NoButton, Qt::NoButton);
  Mouse(QEvent::MouseButtonPress, 7, 8, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, 9, 10, Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, 11, 12, Qt::LeftButton, Qt::NoButton);
  // Right-button presses and releases reach the owner as nothing: they are absent from the
  // expected list.
  Mouse(QEvent::MouseButtonPress, 13, 14, Qt::RightButton, Qt::RightButton);  // not the left button
  Mouse(QEvent::MouseButtonRelease, 13, 14, Qt::RightButton, Qt::NoButton);
  // The expected list reports Leave at (0, 0). leftDown is true only from the left press until its
  // release.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(widget_, &leave);
  std::vector<Seen> expected = {{MouseEventKind::Move, 5, 6, false},
                                {MouseEventKind::Press, 7, 8, true},
                                {MouseEventKind::Move, 9, 10, true},
                                {MouseEventKind::Release, 11, 12, false},
                                {MouseEventKind::Leave, 0, 0, false}};
  EXPECT_EQ(seen_, expected);
}

// The wheel with its position and notches, the keys as Qt gave them: the
// owner hands both to its page as they are.
TEST_F(LayeredWindowTest, TheWheelAndTheKeysReachTheOwner) {
  int delta = 0;
  // This replaces the fixture's handler so the wheel delta is captured too.
  window_->SetMouseHandler([&](const MouseEvent& e) {
    seen_.push_back({e.kind, e.x, e.y, e.leftDown});
    delta = e.wheelDelta;
  });
  std::vector<platform::KeyEvent> keys;
  window_->SetKeyHandler([&](const platform::KeyEvent& e) { keys.push_back(e); });
  const QPointF local(15, 16);
  // An angle delta of (0, -240) is expected to arrive unchanged as wheelDelta -240, at local (15,
  // 16).
  QWheelEvent wheel(local, widget_->mapToGlobal(local), QPoint(), QPoint(0, -240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(widget_, &wheel);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A");
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier, "A");
  QCoreApplication::sendEvent(widget_, &press);
  QCoreApplication::sendEvent(widget_, &release);

  EXPECT_EQ(seen_, (std::vector<Seen>{{MouseEventKind::Wheel, 15, 16, false}}));
  EXPECT_EQ(delta, -240);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].kind, platform::KeyEventKind::Press);
  EXPECT_EQ(keys[1].kind, platform::KeyEventKind::Release);
  for (const platform::KeyEvent& key : keys) {
    // The key, modifiers and text are passed through as Qt's raw values, not translated.
    EXPECT_EQ(key.nativeKey, static_cast<uint64_t>(Qt::Key_A));
    EXPECT_EQ(key.nativeModifiers, static_cast<uint64_t>(Qt::ShiftModifier));
    EXPECT_EQ(key.nativeText, u"A");
  }
}

TEST_F(LayeredWindowTest, ADragWithoutWindowManagerFollowsThePointerUntilTheRelease) {
  window_->SetVisible(true);
  window_->SetMouseHandler([this](const MouseEvent& e) {
    seen_.push_back({e.kind, e.x, e.y, e.leftDown});
    // The drag is started from within the press handler, as an owner would do it.
    if (e.kind == MouseEventKind::Press) window_->StartDrag();
  });
  platform::Rect start = window_->Frame();
  Mouse(QEvent::MouseButtonPress, 10, 10, Qt::LeftButton, Qt::LeftButton);
  // The local point stays at (10, 10) while the screen point moves by (30, 20). The frame is
  // expected to move by that same screen delta. This move is not reported to the owner: the
  // expected list has no Move before the release.
  Mouse(QEvent::MouseMove, 10, 10, Qt::NoButton, Qt::LeftButton, 30, 20);  // the pointer moved by (30, 20)
  platform::Rect moved = window_->Frame();
  EXPECT_EQ(moved.x - start.x, 30);
  EXPECT_EQ(moved.y - start.y, 20);
  Mouse(QEvent::MouseButtonRelease, 10, 10, Qt::LeftButton, Qt::NoButton);
  // After the release, a further 50-pixel screen move must not move the window, and it is reported
  // as an ordinary Move.
  Mouse(QEvent::MouseMove, 10, 10, Qt::NoButton, Qt::NoButton, 50, 50);
  EXPECT_EQ(window_->Frame().x, moved.x) << "no drag after the release";
  std::vector<Seen> expected = {{MouseEventKind::Press, 10, 10, true},
                                {MouseEventKind::Release, 10, 10, false},
                                {MouseEventKind::Move, 10, 10, false}};
  EXPECT_EQ(seen_, expected);
}

TEST_F(LayeredWindowTest, ACloseRequestGoesToTheOwnerAndTheWindowStays) {
  window_->SetVisible(true);
  int requests = 0;
  window_->SetCloseHandler([&] { ++requests; });
  // close() returns false because the close is refused. The handler runs once and the window stays
  // visible.
  EXPECT_FALSE(widget_->close());
  EXPECT_EQ(requests, 1);
  EXPECT_TRUE(window_->IsVisible());
}

TEST_F(LayeredWindowTest, TheOwnerMayDropTheWindowFromItsOwnHandler) {
  window_->SetVisible(true);
  window_->SetMouseHandler([this](const MouseEvent& e) {
    // Resetting from inside the release handler destroys the window while its widget is still
    // handling the event.
    if (e.kind == MouseEventKind::Release) window_.reset();
  });
  QPointer<QWidget> watched = widget_;
  Mouse(QEvent::MouseButtonPress, 1, 1, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, 1, 1, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(window_, nullptr);
  // The test expects the widget to be gone only once posted DeferredDelete events are processed.
  // QPointer shows the deletion happened.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watched.isNull());
}

}  // namespace
