// The thread's message loop already serves every window of the thread, the
// layered ones and the system's dialogs included.
#include "platform/message_loop.h"
#include "platform/screen.h"

namespace platform {

int RunScreenMessageLoop() { return RunMessageLoop(); }

}  // namespace platform
