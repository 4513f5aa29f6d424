// The thread's message queue is the system's. PostQuitMessage sets a flag of
// the thread instead of posting WM_QUIT: a WM_QUIT waits behind every posted
// message and is taken by whichever loop peeks next, while the flag ends the
// innermost running loop right after the current message, as on the other
// systems. A WM_QUIT that other code posts is honoured as well.
#include <algorithm>
#include <cstdint>

#include "platform/message_loop.h"
#include "platform/win32/system_prelude.h"
#include "platform/window.h"

namespace platform {
namespace {

constexpr DWORD kRecheckMs = 5;

struct QuitState {
  bool pending = false;
  int code = 0;
};
thread_local QuitState t_quit;

bool TakeQuit(int& code) {
  if (!t_quit.pending) return false;
  t_quit.pending = false;
  code = t_quit.code;
  return true;
}

// A thread message marking the end of what DispatchPendingMessages handles
// in one call; nobody else posts it.
UINT MarkMessage() {
  static const UINT mark = ::RegisterWindowMessageW(L"platform-dispatch-mark");
  return mark;
}

// Handles one posted message or due timer (sent messages are handled inside
// PeekMessageW). False when there was none.
bool DispatchOne() {
  MSG msg;
  if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    t_quit.pending = true;
    t_quit.code = static_cast<int>(msg.wParam);
    return true;
  }
  if (msg.hwnd == nullptr && msg.message == MarkMessage()) return true;  // a stale mark
  ::TranslateMessage(&msg);
  ::DispatchMessageW(&msg);
  return true;
}

// Waits until a message (posted or sent) or a timer is there, or timeoutMs.
void WaitForWork(DWORD timeoutMs) {
  ::MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

}  // namespace

int RunMessageLoop() {
  for (;;) {
    int code = 0;
    if (TakeQuit(code)) return code;
    if (DispatchOne()) continue;
    if (TakeQuit(code)) return code;  // set by a sent message handled while peeking
    WaitForWork(INFINITE);
  }
}

void PostQuitMessage(int exitCode) {
  t_quit.pending = true;
  t_quit.code = exitCode;
}

bool PumpMessagesUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
  ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
  for (;;) {
    if (done()) return true;
    if (DispatchOne()) continue;
    ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) return done();
    // done() may wait for something outside the queue: look again soon.
    WaitForWork(static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, kRecheckMs)));
  }
}

int MessageLoopFd() { return -1; }

bool DispatchPendingMessages(int* exitCode) {
  // Only what is waiting now: messages that handlers post queue up behind
  // the mark and wait for the next call.
  if (::PostThreadMessageW(::GetCurrentThreadId(), MarkMessage(), 0, 0)) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.hwnd == nullptr && msg.message == MarkMessage()) break;
      if (msg.message == WM_QUIT) {
        t_quit.pending = true;
        t_quit.code = static_cast<int>(msg.wParam);
        continue;
      }
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    // Timers come only when no posted message waits, so one more look.
    if (::PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) ::DispatchMessageW(&msg);
  } else {
    DispatchOne();
  }
  int code = 0;
  if (TakeQuit(code)) {
    if (exitCode) *exitCode = code;
    return false;
  }
  return true;
}

}  // namespace platform
