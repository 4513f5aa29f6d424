// Registered message numbers come from the system, which shares them among
// all processes of the session and ignores case.
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/text.h"
#include "platform/win32/system_prelude.h"
#include "platform/window.h"

namespace platform {

uint32_t RegisterWindowMessage(const std::string& name) {
  // The same names are refused as on the other systems, where a name is a
  // line of a shared table.
  if (name.empty() || name.find('\n') != std::string::npos || name.find('\0') != std::string::npos) {
    errno = EINVAL;
    return 0;
  }
  std::u16string wide = text::AnsiToUtf16(name);
  UINT number = ::RegisterWindowMessageW(std::wstring(wide.begin(), wide.end()).c_str());
  if (number == 0) {
    std::fprintf(stderr, "RegisterWindowMessage(%s) failed (error %lu)\n", name.c_str(), ::GetLastError());
  }
  return number;
}

}  // namespace platform
