/*
 * Starts detached threads that run a given body on their own, and reports the calling thread's
 * system id.
 */
#include <windows.h>

#include <system_error>
#include <thread>

#include "platform/thread.h"

namespace platform {

bool StartThread(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

unsigned long CurrentThreadId() { return static_cast<unsigned long>(GetCurrentThreadId()); }

}  // namespace platform
