// A thread that owns one window and serves it, for the tests of messages
// between threads.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "platform/message_loop.h"
#include "platform/thread.h"
#include "platform/window.h"

namespace window_test {

using platform::LParam;
using platform::LResult;
using platform::WindowHandle;
using platform::WParam;

// These are message numbers above WM_USER. The wrapper procedure catches kStop before the given
// proc sees it.
constexpr uint32_t kAsk = platform::WM_USER + 1;
constexpr uint32_t kStop = platform::WM_USER + 2;

// A thread that owns one window and runs its loop until kStop.
class OwnerThread {
 public:
  explicit OwnerThread(std::function<LResult(WindowHandle, uint32_t, WParam, LParam)> proc,
                       const std::string& cls = "OwnerWnd", const std::string& title = "owner") {
    // The constructor blocks on this promise until the owner thread has made its window, so
    // window_ is valid on return. The thread captures made by reference; made stays alive because
    // get() waits for set_value.
    std::promise<WindowHandle> made;
    thread_ = std::thread([&, proc] {
      threadId_ = platform::CurrentThreadId();
      WindowHandle w = platform::CreateWindow(
          cls, title, [proc](WindowHandle h, uint32_t m, WParam wp, LParam lp) -> LResult {
            if (m == kStop) {
              platform::PostQuitMessage(0);
              return 0;
            }
            return proc(h, m, wp, lp);
          });
      made.set_value(w);
      platform::RunMessageLoop();
      platform::DestroyWindow(w);
    });
    window_ = made.get_future().get();
  }
  ~OwnerThread() {
    // Posting kStop ends the owner's loop, so it destroys the window on its own thread before join
    // returns.
    platform::PostMessage(window_, kStop, 0, 0);
    thread_.join();
  }
  WindowHandle window() const { return window_; }
  unsigned long threadId() const { return threadId_; }

 private:
  std::thread thread_;
  WindowHandle window_ = 0;
  std::atomic<unsigned long> threadId_{0};
};

}  // namespace window_test
