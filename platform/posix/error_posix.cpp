/*
 * Maps the platform's error calls onto errno and strerror.
 */
#include <cerrno>
#include <cstring>

#include "platform/error.h"

namespace platform {

int LastError() { return errno; }
void SetLastError(int code) { errno = code; }
std::string ErrorText(int code) { return std::strerror(code); }

}  // namespace platform
