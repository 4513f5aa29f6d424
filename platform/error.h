// The last error of the calling thread, for log lines that print one: errno
// on POSIX, GetLastError() on Windows (where the layer's failures leave a
// Windows error code).
#pragma once

#include <string>

namespace platform {

int LastError();
void SetLastError(int code);
std::string ErrorText(int code);

}  // namespace platform
