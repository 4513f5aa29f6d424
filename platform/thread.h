// Worker threads started without a handle to wait on (the engine's stages).
#pragma once

#include <functional>

namespace platform {

// Starts body on a new detached thread; false when no thread could be made.
bool StartThread(std::function<void()> body);

// A number for the calling thread, for log lines.
unsigned long CurrentThreadId();

}  // namespace platform
