// The common application-data folder shared by all users' programs (where
// the game platform keeps its settings): $VESK_COMMON_APPDATA when set,
// otherwise the system's (CSIDL_COMMON_APPDATA) on Windows, /var/lib on POSIX.
#pragma once

#include <string>

namespace platform {

// Launcher path of the folder, without a trailing separator.
std::string CommonAppDataFolder();

}  // namespace platform
