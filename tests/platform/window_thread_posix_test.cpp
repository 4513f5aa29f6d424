// What the POSIX emulation of window messages promises beyond the system's:
// arrival order across sent and posted messages, and a descriptor for a
// foreign loop to watch.
#include <gtest/gtest.h>
#include <poll.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/message_loop.h"
#include "platform/window.h"
#include "tests/platform/owner_thread.h"
#include "tests/platform/window_test_env.h"

namespace {

using platform::LParam;
using platform::LResult;
using platform::WindowHandle;
using platform::WParam;
using window_test::kAsk;
using window_test::OwnerThread;

// The fixture's only member gives each test its own runtime folder for as long as the test runs,
// so the windows created here stay apart from those of tests running alongside.
class WindowThreadsPosix : public ::testing::Test {
 protected:
  window_test::RuntimeFolderScope runtime_;
};

// The single sent WM_NULL is the only synchronisation. SendMessage returns once the owner has
// handled it, and the test requires that to happen after every earlier post. So when the lock is
// taken, all 200 numbers must already be in the vector, in posting order, with no sleep or promise
// needed.
TEST_F(WindowThreadsPosix, ASentMessageIsHandledAfterThePostsBeforeIt) {
  std::vector<WParam> seen;
  std::mutex mutex;
  OwnerThread owner([&](WindowHandle, uint32_t m, WParam wp, LParam) -> LResult {
    std::lock_guard<std::mutex> lock(mutex);
    if (m == kAsk) seen.push_back(wp);
    return 0;
  });
  for (WParam i = 0; i < 200; ++i) ASSERT_TRUE(platform::PostMessage(owner.window(), kAsk, i, 0));
  platform::SendMessage(owner.window(), platform::WM_NULL, 0, 0);
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(seen.size(), 200u);
  for (WParam i = 0; i < 200; ++i) EXPECT_EQ(seen[i], i);
}

TEST_F(WindowThreadsPosix, AForeignLoopWakesOnTheDescriptorAndDispatches) {
  std::vector<uint32_t> seen;
  WindowHandle w =
      platform::CreateWindow("Foreign", "foreign", [&](WindowHandle, uint32_t m, WParam, LParam) {
        seen.push_back(m);
        return LResult{0};
      });
  // A foreign loop can poll this descriptor to learn when DispatchPendingMessages has work. The
  // checks below require it to be readable while something waits and quiet again once everything
  // has been dispatched.
  int fd = platform::MessageLoopFd();
  ASSERT_GE(fd, 0);
  auto readable = [fd](int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) == 1;
  };
  // Drains whatever is already queued, so the first zero-timeout poll checks a loop that really is
  // idle.
  ASSERT_TRUE(platform::DispatchPendingMessages());
  EXPECT_FALSE(readable(0));

  std::thread poster([w] { platform::PostMessage(w, kAsk, 0, 0); });
  // Joining before polling makes the post happen before the check. A readable descriptor then
  // comes from the post, not from timing.
  poster.join();
  ASSERT_TRUE(readable(10000));
  EXPECT_TRUE(platform::DispatchPendingMessages());
  EXPECT_EQ(seen, std::vector<uint32_t>{kAsk});
  EXPECT_FALSE(readable(0));

  // A timer makes the descriptor readable too.
  platform::SetTimer(w, 7, 1);
  // The timer runs every 1 ms; waiting up to 10 s only guards a slow machine.
  ASSERT_TRUE(readable(10000));
  EXPECT_TRUE(platform::DispatchPendingMessages());
  EXPECT_EQ(seen.back(), platform::WM_TIMER);
  platform::KillTimer(w, 7);

  // A pending quit makes dispatching return false and hand out the code given to PostQuitMessage.
  platform::PostQuitMessage(4);
  int code = 0;
  EXPECT_FALSE(platform::DispatchPendingMessages(&code));
  EXPECT_EQ(code, 4);
  platform::DestroyWindow(w);
}

}  // namespace
