/*
 * Tests the screen message loop under Qt. The fixture opens the screen, creates a window whose
 * procedure forwards to the test's proc, and arms a 20-second guard. The tests cover messages
 * posted and sent from another thread, timers, the quit code, running the loop again after a quit,
 * a QEventLoop nested inside a handler, and a message box answered by a later message. Each test
 * sets proc before it posts anything. Any thread started by a test is kept in sender_ and joined
 * in TearDown once the window is gone.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/message_loop.h"
#include "platform/qt/qt_internal.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "tests/platform_screen/screen_test_support.h"

namespace {

using platform::LParam;
using platform::LResult;
using platform::WindowHandle;
using platform::WParam;

// If the guard fires, the loop returns this value, so any EXPECT_EQ on a quit code fails instead
// of the test hanging.
constexpr int kGaveUp = -999;

// The screen on the offscreen platform, a window of this thread, and a guard
// that ends a loop that would otherwise wait forever.
class ScreenLoop : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::OpenScreen());
    window_ = platform::CreateWindow(
        "ScreenLoopTest", "loop",
        [this](WindowHandle, uint32_t message, WParam w, LParam l) -> LResult {
          // Until a test sets proc, every message gets 0.
          return proc ? proc(message, w, l) : 0;
        },
        false);
    ASSERT_NE(window_, 0u);
    guard_ = std::make_unique<QTimer>();
    guard_->setSingleShot(true);
    QObject::connect(guard_.get(), &QTimer::timeout, [] { QCoreApplication::exit(kGaveUp); });
    guard_->start(20000);
  }
  void TearDown() override {
    // Destroyed first: a sender still waiting is released.
    platform::DestroyWindow(window_);
    // A std::thread that is still joinable when destroyed terminates the program, so it is joined
    // here.
    if (sender_.joinable()) sender_.join();
  }

  // Set by each test and called for every message the window receives.
  std::function<LResult(uint32_t, WParam, LParam)> proc;
  WindowHandle window_ = 0;
  std::thread sender_;
  std::unique_ptr<QTimer> guard_;
};

TEST_F(ScreenLoop, ServesMessagesFromAnotherThreadAndTimersUntilTheQuitCode) {
  constexpr uint32_t kPosted = platform::WM_USER, kSent = platform::WM_USER + 1;
  std::vector<uint32_t> seen;
  int ticks = 0;
  proc = [&](uint32_t message, WParam w, LParam) -> LResult {
    if (message == platform::WM_TIMER && w == 1001) ++ticks;
    if (message == kPosted || message == kSent) seen.push_back(message);
    // The quit is posted only after at least three ticks of timer 1001 and all six user messages.
    // Extra ticks afterwards do no harm, hence EXPECT_GE.
    if (ticks >= 3 && seen.size() == 6) platform::PostQuitMessage(7);
    return message == kSent ? 42 : 0;
  };
  ASSERT_TRUE(platform::SetTimer(window_, 1001, 100));
  std::atomic<int> answers{0};
  sender_ = std::thread([&] {
    for (int i = 0; i < 3; ++i) {
      platform::PostMessage(window_, kPosted, i, 0);
      // SendMessage blocks until the handler returns 42. The test expects each post to be served
      // before the send that follows it, which gives the alternating order checked below.
      answers += platform::SendMessage(window_, kSent, i, 0) == 42;
    }
  });
  EXPECT_EQ(platform::RunScreenMessageLoop(), 7);
  EXPECT_EQ(answers, 3);
  EXPECT_EQ(seen, (std::vector<uint32_t>{kPosted, kSent, kPosted, kSent, kPosted, kSent}));
  EXPECT_GE(ticks, 3);
}

TEST_F(ScreenLoop, AfterAQuitDialogsStillWaitAndTheLoopRunsAgain) {
  proc = [](uint32_t message, WParam w, LParam) -> LResult {
    if (message == platform::WM_USER) platform::PostQuitMessage(static_cast<int>(w));
    return 0;
  };
  platform::PostMessage(window_, platform::WM_USER, 1, 0);
  // The first quit ends the loop with 1. The box shown afterwards must still wait until it is
  // clicked, and the second loop returns 2, so the earlier quit does not carry over.
  EXPECT_EQ(platform::RunScreenMessageLoop(), 1);
  // A box shown once the loop has ended (an error before the program ends).
  QTimer::singleShot(0, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      box->button(QMessageBox::No)->click();
    }
  });
  EXPECT_EQ(platform::qt::ShowQtMessageBox({"text", "title", platform::MessageBoxButtons::YesNo}),
            platform::MessageBoxAnswer::No);
  platform::PostMessage(window_, platform::WM_USER, 2, 0);
  EXPECT_EQ(platform::RunScreenMessageLoop(), 2);
}

// Trace: OpenNested(0) runs a nested loop that serves CloseNested(0). That starts the sending
// thread and timer 5, and once both are served the nested loop exits with 3. Then OpenNested(1)
// nests again, CloseNested(1) posts kQuit, and PostQuitMessage(9) ends both the nested loop and
// the outer one with 9.
TEST_F(ScreenLoop, ALoopNestedInAHandlerKeepsServingAndAQuitEndsEveryLoop) {
  constexpr uint32_t kOpenNested = platform::WM_USER, kCloseNested = platform::WM_USER + 1,
                     kFromThread = platform::WM_USER + 2, kQuit = platform::WM_USER + 3;
  std::vector<std::string> events;
  QEventLoop* nested = nullptr;
  bool threadServed = false, timerServed = false;
  auto endNestedWhenBothServed = [&] {
    if (threadServed && timerServed && nested) nested->exit(3);
  };
  proc = [&](uint32_t message, WParam w, LParam) -> LResult {
    switch (message) {
      case kOpenNested: {
        // As a modal dialog does: a Qt loop inside the handler.
        QEventLoop loop;
        nested = &loop;
        platform::PostMessage(window_, kCloseNested, w, 0);
        int code = loop.exec();
        nested = nullptr;
        events.push_back("nested " + std::to_string(w) + " ended " + std::to_string(code));
        if (w == 0) platform::PostMessage(window_, kOpenNested, 1, 0);
        return 0;
      }
      case kCloseNested:
        events.push_back("inside " + std::to_string(w));
        if (w == 0) {
          // Served inside the nested loop: a message sent from another thread and a timer.
          sender_ = std::thread([&] { platform::SendMessage(window_, kFromThread, 0, 0); });
          platform::SetTimer(window_, 5, 10);
        }
        if (w == 1) platform::PostMessage(window_, kQuit, 0, 0);
        return 0;
      case kFromThread:
        events.push_back("sent from thread");
        threadServed = true;
        endNestedWhenBothServed();
        return 0;
      case platform::WM_TIMER:
        // The timer is killed at its first tick, so "timer" is recorded only once.
        platform::KillTimer(window_, 5);
        events.push_back("timer");
        timerServed = true;
        endNestedWhenBothServed();
        return 0;
      case kQuit:
        platform::PostQuitMessage(9);
        return 0;
    }
    return 0;
  };
  platform::PostMessage(window_, kOpenNested, 0, 0);
  EXPECT_EQ(platform::RunScreenMessageLoop(), 9);
  std::vector<std::string> expected = {"inside 0",         "sent from thread", "timer",
                                       "nested 0 ended 3", "inside 1",         "nested 1 ended 9"};
  // The message from the thread and the timer may come in either order.
  ASSERT_EQ(events.size(), expected.size());
  // Swapping the two entries makes either arrival order compare equal.
  if (events[1] == "timer") std::swap(events[1], events[2]);
  EXPECT_EQ(events, expected);
}

TEST_F(ScreenLoop, AMessageBoxInAHandlerIsAnsweredByALaterMessage) {
  constexpr uint32_t kAsk = platform::WM_USER, kClick = platform::WM_USER + 1;
  platform::MessageBoxAnswer answer = platform::MessageBoxAnswer::Ok;
  proc = [&](uint32_t message, WParam, LParam) -> LResult {
    if (message == kAsk) {
      // The click is posted while ShowQtMessageBox is running its own loop, so the handler is
      // re-entered for kClick before the answer is returned.
      sender_ = std::thread([&] { platform::PostMessage(window_, kClick, 0, 0); });
      answer = platform::qt::ShowQtMessageBox({"\xc7\xe5\xc0\xed", "\xcc\xe1\xd0\xd1",
                                               platform::MessageBoxButtons::YesNo,
                                               platform::MessageBoxIcon::Question});
      platform::PostQuitMessage(1);
    }
    if (message == kClick) {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // If no modal box is active yet, nothing is clicked.
      if (!box) return 0;
      EXPECT_EQ(box->windowTitle(), QString::fromUtf8("\xe6\x8f\x90\xe9\x86\x92"));  // "提醒"
      box->button(QMessageBox::No)->click();
    }
    return 0;
  };
  platform::PostMessage(window_, kAsk, 0, 0);
  EXPECT_EQ(platform::RunScreenMessageLoop(), 1);
  EXPECT_EQ(answer, platform::MessageBoxAnswer::No);
}

}  // namespace
