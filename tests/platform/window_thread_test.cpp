// Windows and messages inside one process: the owner thread serves its
// windows; other threads send (and wait) or post.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/message_loop.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "tests/platform/owner_thread.h"
#include "tests/platform/window_test_env.h"

namespace {

using platform::LParam;
using platform::LResult;
using platform::WindowHandle;
using platform::WParam;

using window_test::kAsk;
using window_test::kStop;
using window_test::OwnerThread;

class WindowThreads : public ::testing::Test {
 protected:
  window_test::RuntimeFolderScope runtime_;
};

// The procedure returns m + wp + lp, so the answer proves all three arguments reached it: kAsk +
// 10 + 20. A window owned by this thread is answered with no loop running.
TEST_F(WindowThreads, SendToOwnWindowCallsTheProcedureDirectly) {
  int calls = 0;
  WindowHandle w =
      platform::CreateWindow("Local", "local", [&](WindowHandle, uint32_t m, WParam wp, LParam lp) {
        ++calls;
        return static_cast<LResult>(m + wp + static_cast<WParam>(lp));
      });
  ASSERT_NE(w, 0u);
  // No loop runs: only a direct call can answer.
  EXPECT_EQ(platform::SendMessage(w, kAsk, 10, 20), static_cast<LResult>(kAsk + 30));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(platform::DestroyWindow(w));
  // Once destroyed, the handle names no window. SendMessage answers 0 without calling the
  // procedure, which is why calls stays at 1.
  EXPECT_EQ(platform::SendMessage(w, kAsk, 10, 20), 0);
  EXPECT_EQ(calls, 1);
}

TEST_F(WindowThreads, SendFromAnotherThreadRunsOnTheOwnerAndReturnsItsResult) {
  // Atomic because the owner thread writes it and this thread reads it after SendMessage returns.
  std::atomic<unsigned long> handledOn{0};
  OwnerThread owner([&](WindowHandle, uint32_t m, WParam wp, LParam lp) -> LResult {
    handledOn = platform::CurrentThreadId();
    return m == kAsk ? static_cast<LResult>(wp) * lp : 0;
  });
  // 6 * 7 = 42, computed on the owner thread and carried back as the send's result.
  EXPECT_EQ(platform::SendMessage(owner.window(), kAsk, 6, 7), 42);
  EXPECT_EQ(handledOn.load(), owner.threadId());
  EXPECT_NE(handledOn.load(), platform::CurrentThreadId());
}

// Here a last posted kLast marks the end instead of a send. Its promise is set only after the 200
// posts before it have been handled, provided order holds.
TEST_F(WindowThreads, PostedMessagesArriveInTheOrderTheyWerePosted) {
  constexpr uint32_t kLast = platform::WM_USER + 3;
  std::vector<WParam> seen;
  std::mutex mutex;
  std::promise<void> last;
  OwnerThread owner([&](WindowHandle, uint32_t m, WParam wp, LParam) -> LResult {
    std::lock_guard<std::mutex> lock(mutex);
    if (m == kAsk) seen.push_back(wp);
    if (m == kLast) last.set_value();
    return 0;
  });
  for (WParam i = 0; i < 200; ++i) ASSERT_TRUE(platform::PostMessage(owner.window(), kAsk, i, 0));
  ASSERT_TRUE(platform::PostMessage(owner.window(), kLast, 0, 0));
  last.get_future().wait();
  // The mutex also orders these reads after the handler's writes to seen.
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(seen.size(), 200u);
  for (WParam i = 0; i < 200; ++i) EXPECT_EQ(seen[i], i);
}

TEST_F(WindowThreads, WindowsThatSendToEachOtherDoNotDeadlock) {
  // a's handler sends to b while the main thread waits for a; b's handler
  // sends back to a while a waits for b: each waiting thread serves the
  // messages sent to its own window.
  std::atomic<WindowHandle> a{0}, b{0};
  OwnerThread ownerA([&](WindowHandle, uint32_t m, WParam wp, LParam) -> LResult {
    if (m != kAsk) return 0;
    if (wp == 0) return 1;
    return 10 * platform::SendMessage(b, kAsk, wp - 1, 0) + 1;
  });
  OwnerThread ownerB([&](WindowHandle, uint32_t m, WParam wp, LParam) -> LResult {
    if (m != kAsk) return 0;
    if (wp == 0) return 2;
    return 10 * platform::SendMessage(a, kAsk, wp - 1, 0) + 2;
  });
  a = ownerA.window();
  b = ownerB.window();
  LResult result = 0;
  // Trace: a(4) sends b(3), b(3) sends a(2), a(2) sends b(1), and b(1) sends a(0), which returns
  // 1. Then b(1) = 12, a(2) = 121, b(3) = 1212, and a(4) = 12121. The 10 s limit turns a deadlock
  // into a failure instead of a hang.
  ASSERT_TRUE(platform::SendMessageTimeout(a, kAsk, 4, 0, 10000, &result));
  EXPECT_EQ(result, 12121);  // a b a b a, innermost first
}

TEST_F(WindowThreads, SendMessageTimeoutGivesUpOnABusyOwner) {
  std::promise<void> busy, release;
  std::shared_future<void> released = release.get_future().share();
  OwnerThread owner([&](WindowHandle, uint32_t m, WParam, LParam) -> LResult {
    if (m == kAsk) {
      busy.set_value();
      released.wait();
    }
    return 5;
  });
  // The posted kAsk holds the owner inside its handler until release is set. Waiting for busy
  // proves the post has been taken, so the sent WM_NULL cannot overtake it.
  platform::PostMessage(owner.window(), kAsk, 0, 0);  // keeps the owner busy
  // Windows serves a sent message ahead of a posted one not yet taken.
  busy.get_future().wait();
  LResult result = -1;
  // The 50 ms limit runs out while the owner is blocked. The send fails with errno ETIMEDOUT.
  EXPECT_FALSE(platform::SendMessageTimeout(owner.window(), platform::WM_NULL, 0, 0, 50, &result));
  EXPECT_EQ(errno, ETIMEDOUT);
  release.set_value();
  // After release, the handler finishes the post, and the queued WM_NULL is then answered. The
  // procedure returns 5 for any message, so the result is 5.
  EXPECT_TRUE(platform::SendMessageTimeout(owner.window(), platform::WM_NULL, 0, 0, 10000, &result));
  EXPECT_EQ(result, 5);
}

// The owner thread creates a window and never serves it, then exits about 20 ms later. The 20 s
// limit is far longer, so only the thread's end can explain the failure.
TEST_F(WindowThreads, ASenderIsReleasedWhenTheOwnerThreadEnds) {
  std::promise<WindowHandle> made;
  std::promise<void> end;
  std::thread owner([&] {
    // Owns a window but never serves it, then ends.
    made.set_value(platform::CreateWindow("Gone", "gone",
                                          [](WindowHandle, uint32_t, WParam, LParam) { return LResult{9}; }));
    end.get_future().wait();
  });
  WindowHandle w = made.get_future().get();
  std::thread ender([&] {
    platform::SleepMs(20);
    end.set_value();
  });
  LResult result = -1;
  EXPECT_FALSE(platform::SendMessageTimeout(w, kAsk, 0, 0, 20000, &result));
  EXPECT_EQ(errno, ENOENT);  // released by the thread's end, not by the time-out
  // A send that ends without an answer leaves the result at 0, not at the -1 it started with.
  EXPECT_EQ(result, 0);
  ender.join();
  owner.join();
  // The window goes away with the thread that owned it.
  EXPECT_FALSE(platform::IsWindow(w));
}

// The timers fire through this thread's own pump, so ticks needs no lock.
TEST_F(WindowThreads, TimersTickUntilKilled) {
  std::vector<WParam> ticks;
  WindowHandle w = platform::CreateWindow("Timed", "timed", [&](WindowHandle, uint32_t m, WParam wp, LParam) {
    if (m == platform::WM_TIMER) ticks.push_back(wp);
    return LResult{0};
  });
  // Timer id 1001 runs every 5 ms. Each WM_TIMER carries that id in wp.
  ASSERT_TRUE(platform::SetTimer(w, 1001, 5));
  ASSERT_TRUE(platform::PumpMessagesUntil([&] { return ticks.size() >= 3; }, 10000));
  EXPECT_EQ(ticks, (std::vector<WParam>{1001, 1001, 1001}));
  EXPECT_TRUE(platform::KillTimer(w, 1001));
  // The second KillTimer finds no timer and returns false.
  EXPECT_FALSE(platform::KillTimer(w, 1001));
  ticks.clear();
  // The predicate is never true: this only pumps for 30 ms, to give a stray tick the chance to
  // show up.
  platform::PumpMessagesUntil([] { return false; }, 30);
  EXPECT_TRUE(ticks.empty());
  platform::DestroyWindow(w);
}

// Calls from a thread other than the owner are refused, and the window stays alive.
TEST_F(WindowThreads, OnlyTheOwnerThreadSetsTimersAndDestroysItsWindow) {
  OwnerThread owner([](WindowHandle, uint32_t, WParam, LParam) { return LResult{0}; });
  EXPECT_FALSE(platform::SetTimer(owner.window(), 1, 10));
  EXPECT_FALSE(platform::DestroyWindow(owner.window()));
  EXPECT_TRUE(platform::IsWindow(owner.window()));
}

// Trace: the outer loop dispatches kAsk. Its handler posts kStop and runs an inner loop. kStop
// posts quit 1, which ends only the inner loop, so 1 is recorded. The handler then posts quit 2,
// and that ends the outer loop.
TEST_F(WindowThreads, QuitEndsTheInnermostLoopWithItsCode) {
  std::vector<int> codes;
  WindowHandle w =
      platform::CreateWindow("Modal", "modal", [&](WindowHandle self, uint32_t m, WParam, LParam) {
        if (m == kAsk) {
          // A modal loop inside a handler, as a dialog runs one.
          platform::PostMessage(self, kStop, 0, 0);
          codes.push_back(platform::RunMessageLoop());
          platform::PostQuitMessage(2);
        } else if (m == kStop) {
          platform::PostQuitMessage(1);
        }
        return LResult{0};
      });
  platform::PostMessage(w, kAsk, 0, 0);
  codes.push_back(platform::RunMessageLoop());
  EXPECT_EQ(codes, (std::vector<int>{1, 2}));
  platform::DestroyWindow(w);
}

TEST_F(WindowThreads, DispatchPendingMessagesHandlesWhatWaitsNowAndReportsTheQuit) {
  std::vector<uint32_t> seen;
  WindowHandle w =
      platform::CreateWindow("Pending", "pending", [&](WindowHandle self, uint32_t m, WParam wp, LParam) {
        seen.push_back(m);
        // Posted from the handler: waits for the next call.
        if (m == kAsk && wp == 1) platform::PostMessage(self, kAsk, 0, 0);
        return LResult{0};
      });
  ASSERT_TRUE(platform::DispatchPendingMessages());
  EXPECT_TRUE(seen.empty());

  std::thread poster([w] { platform::PostMessage(w, kAsk, 1, 0); });
  poster.join();
  EXPECT_TRUE(platform::DispatchPendingMessages());
  EXPECT_EQ(seen, std::vector<uint32_t>{kAsk});
  EXPECT_TRUE(platform::DispatchPendingMessages());
  EXPECT_EQ(seen, (std::vector<uint32_t>{kAsk, kAsk}));

  platform::PostQuitMessage(4);
  int code = 0;
  EXPECT_FALSE(platform::DispatchPendingMessages(&code));
  EXPECT_EQ(code, 4);
  // The earlier call consumed the quit, so nothing stops this one.
  EXPECT_TRUE(platform::DispatchPendingMessages());  // the quit was taken
  platform::DestroyWindow(w);
}

TEST_F(WindowThreads, FindWindowMatchesClassAndTitleWithoutCase) {
  auto proc = [](WindowHandle, uint32_t, WParam, LParam) { return LResult{0}; };
  WindowHandle a = platform::CreateWindow("VESK_LAUNCHER_TARN", "Tarn Launcher", proc);
  WindowHandle b = platform::CreateWindow("OtherClass", "Fetcher.exe", proc, false);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  struct Row {
    const char* name;
    const char* cls;
    const char* title;
    WindowHandle expected;
  } rows[] = {
      {"class only", "VESK_LAUNCHER_TARN", nullptr, a},
      {"class, other case", "vesk_launcher_tarn", nullptr, a},
      {"title only", nullptr, "fetcher.EXE", b},
      {"both", "OtherClass", "Fetcher.exe", b},
      {"class right, title wrong", "OtherClass", "Tarn Launcher", 0},
      {"unknown class", "VESKCLIENTWND", nullptr, 0},
      {"empty title is a title", "VESK_LAUNCHER_TARN", "", 0},
  };
  // Class and title match without regard to case. A null title matches any title, but an empty
  // title must match exactly. Each row names itself on failure.
  for (const Row& row : rows) EXPECT_EQ(platform::FindWindow(row.cls, row.title), row.expected) << row.name;
  platform::DestroyWindow(b);
  // A destroyed window can no longer be found.
  EXPECT_EQ(platform::FindWindow(nullptr, "Fetcher.exe"), 0u);
  ASSERT_TRUE(platform::SetWindowText(a, "Renamed"));
  // The new text is what FindWindow matches, still without regard to case.
  EXPECT_EQ(platform::FindWindow(nullptr, "renamed"), a);
  EXPECT_EQ(platform::GetWindowText(a), "Renamed");
  platform::DestroyWindow(a);
}

// Registering a name again, in any case, returns the same number, at or above
// kFirstRegisteredMessage. An empty name or one holding a newline is refused with 0.
TEST_F(WindowThreads, RegisteredMessagesKeepTheirNumbers) {
  uint32_t check = platform::RegisterWindowMessage("CHECK_VERSION_MESSAGE_FOR_PLATFORM");
  uint32_t restore = platform::RegisterWindowMessage("{4277FC4A-F042-48b8-9040-816558B54811}");
  EXPECT_GE(check, platform::kFirstRegisteredMessage);
  EXPECT_GE(restore, platform::kFirstRegisteredMessage);
  EXPECT_NE(check, restore);
  EXPECT_EQ(platform::RegisterWindowMessage("check_version_message_for_platform"), check);
  EXPECT_EQ(platform::RegisterWindowMessage("{4277FC4A-F042-48b8-9040-816558B54811}"), restore);
  EXPECT_EQ(platform::RegisterWindowMessage(""), 0u);
  EXPECT_EQ(platform::RegisterWindowMessage("two\nlines"), 0u);
}

TEST_F(WindowThreads, CopyDataCannotBePostedAndNoWindowAnswersZero) {
  WindowHandle w =
      platform::CreateWindow("C", "c", [](WindowHandle, uint32_t, WParam, LParam) { return LResult{1}; });
  // WM_COPYDATA may only be sent, never posted. Handle 0 answers 0 to a send and false to a post,
  // as does a destroyed window.
  EXPECT_FALSE(platform::PostMessage(w, platform::WM_COPYDATA, 0, 0));
  EXPECT_EQ(platform::SendMessage(0, kAsk, 0, 0), 0);
  EXPECT_FALSE(platform::PostMessage(0, kAsk, 0, 0));
  platform::DestroyWindow(w);
  EXPECT_FALSE(platform::PostMessage(w, kAsk, 0, 0));
}

}  // namespace
