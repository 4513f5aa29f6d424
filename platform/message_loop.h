// The message loop of the calling thread: the messages posted and sent to
// its windows and their timers. Headless programs run it themselves. On
// POSIX a GUI toolkit's own loop can drive it instead by watching
// MessageLoopFd() and calling DispatchPendingMessages() whenever the
// descriptor is readable; on Windows the toolkit's loop is the system's and
// serves these windows by itself.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Handles messages until PostQuitMessage is called on this thread (on
// Windows also a WM_QUIT that other code posts); returns its code. Loops may
// nest (a modal loop inside a handler).
int RunMessageLoop();
// Ends the innermost running loop of the calling thread after the current
// message.
void PostQuitMessage(int exitCode);

// Handles messages until done() is true or timeoutMs has passed; true when
// done() became true. done() is asked after every message and every few
// milliseconds, so it may watch things outside the loop. For programs that wait for a peer, and for tests.
bool PumpMessagesUntil(const std::function<bool()>& done, uint32_t timeoutMs);

// A descriptor that becomes readable when messages or timers of the calling
// thread are waiting; valid as long as the thread lives. -1 on Windows, which
// has none (its toolkits dispatch the thread's messages themselves).
int MessageLoopFd();
// Handles what is waiting now without blocking. False when PostQuitMessage
// was called (the code is stored in *exitCode when given).
bool DispatchPendingMessages(int* exitCode = nullptr);

}  // namespace platform
