// Windows and window messages. A window is a class name, a title and a
// procedure, owned by the thread that created it and served by that thread's
// message loop (message_loop.h). Windows created as findable can be found and
// reached from other processes of the same user.
//
// Handles are opaque numbers that mean the same window in every process (on
// Windows the HWND). On POSIX the layer emulates the system's windows with
// sockets in the user's runtime folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

using WindowHandle = uintptr_t;  // 0: no window
using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

// Message numbers with a meaning of their own (the target system's values).
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_COPYDATA = 0x004A;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_USER = 0x0400;
// RegisterWindowMessage hands out numbers from here up to 0xFFFF.
constexpr uint32_t kFirstRegisteredMessage = 0xC000;

// WM_COPYDATA carries a pointer to this in lParam, valid during the call; the
// sender's wParam is passed on unchanged (by convention its own window).
struct CopyDataStruct {
  uintptr_t dwData = 0;  // the record's kind
  uint32_t cbData = 0;   // size of lpData in bytes
  const void* lpData = nullptr;
};

using WindowProc =
    std::function<LResult(WindowHandle window, uint32_t message, WParam wParam, LParam lParam)>;

// Creates a window owned by the calling thread; it is never shown. A
// findable window can be found by FindWindow in other processes (on Windows a
// hidden top-level window, on POSIX an entry in the user's runtime folder);
// the others only in this process (on Windows message-only windows). The
// procedure gets the messages named above, WM_USER and up, and registered
// ones, never the system's own. 0 on failure.
WindowHandle CreateWindow(const std::string& className, const std::string& title, WindowProc proc,
                          bool findable = true);
// Only the owning thread destroys its window. Senders still waiting for it get 0.
bool DestroyWindow(WindowHandle window);
bool SetWindowText(WindowHandle window, const std::string& title);
// A window of this process.
std::string GetWindowText(WindowHandle window);
// True while the window exists, in this process or another.
bool IsWindow(WindowHandle window);

// A window whose class and title both match, compared without regard to ASCII
// case; a null argument matches anything. Windows of this process first, then
// findable windows of other processes of the same user (on Windows any
// top-level window FindWindowW finds, class and title as GBK); 0 when none.
WindowHandle FindWindow(const char* className, const char* title);

// Delivers the message and returns the procedure's result. The calling thread
// waits until the owner has handled it, and meanwhile handles messages other
// threads and processes send to its own windows (so two windows that send to
// each other do not deadlock). A window of the calling thread is called
// directly. A window that vanishes gives 0.
LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// As SendMessage, giving up after timeoutMs; false on time-out or failure.
bool SendMessageTimeout(WindowHandle window, uint32_t message, WParam wParam, LParam lParam,
                        uint32_t timeoutMs, LResult* result);
// Order: posted messages are handled in the order they were posted. On POSIX
// a loop handles posted and sent messages in the order they arrived; on
// Windows messages sent from other threads and processes are handled ahead
// of posted ones. Either way, while a thread waits in SendMessage it handles
// only sent messages.
//
// Queues the message for the owner's loop and returns. WM_COPYDATA cannot be
// posted (its data would be gone by then).
bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

// The same number for the same name (ASCII case ignored) in every process of
// the user, from kFirstRegisteredMessage up; 0 on failure.
uint32_t RegisterWindowMessage(const std::string& name);

// WM_TIMER with wParam = id every intervalMs, while the owner's loop runs. A
// timer set again with the same id restarts with the new interval.
bool SetTimer(WindowHandle window, uintptr_t id, uint32_t intervalMs);
bool KillTimer(WindowHandle window, uintptr_t id);

}  // namespace platform
