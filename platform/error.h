// The last error of the calling thread, for log lines that print one.
#pragma once

#include <string>

namespace platform {

int LastError();
void SetLastError(int code);
std::string ErrorText(int code);

}  // namespace platform
