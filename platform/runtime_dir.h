// The per-user runtime folder in which windows, registered messages and
// named mutexes of all the user's processes meet.
// POSIX: "vesk-launcher" under $XDG_RUNTIME_DIR, else a private folder under
// the temporary folder; made with mode 0700 and refused when another user
// owns it or others may write to it.
// Windows (where the system itself joins those processes): "vesk-launcher"
// under %LOCALAPPDATA%, else under the temporary folder.
#pragma once

#include <string>

namespace platform {

// Native path of the folder (created when missing); empty when it cannot be
// made or is not safe to use (the reason is in LastError()).
std::string RuntimeFolder();

}  // namespace platform
