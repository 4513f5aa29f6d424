#include "platform/message_box.h"

namespace platform {

// Boxes on a POSIX desktop need a toolkit: the screen installs its own.
MessageBoxHandler SystemMessageBoxHandler() { return {}; }

}  // namespace platform
