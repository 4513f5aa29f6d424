#include <windows.h>
// needs windows.h first
#include <shellapi.h>

#include <string>

#include "platform/path.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/win32/wide_utf8.h"

namespace platform {
namespace {

bool IsAddress(const std::string& target) {
  return target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0;
}

std::wstring AnsiToWide(const std::string& ansi) {
  std::u16string wide = text::AnsiToUtf16(ansi);
  return std::wstring(wide.begin(), wide.end());
}

// ShellExecuteW answers with a number above 32 when it started something;
// the reason of a failure is its last error.
bool Open(const std::wstring& file, const wchar_t* parameters, int show) {
  HINSTANCE result = ShellExecuteW(nullptr, L"open", file.c_str(), parameters, nullptr, show);
  if (reinterpret_cast<INT_PTR>(result) > 32) return true;
  if (GetLastError() == ERROR_SUCCESS) ::SetLastError(ERROR_FILE_NOT_FOUND);
  return false;
}

}  // namespace

bool ShellOpen(const std::string& target) {
  // A document is handed over as a system path; an address as it is.
  std::wstring file = IsAddress(target) ? AnsiToWide(target) : win32::Utf8ToWide(ToNativePath(target));
  return Open(file, nullptr, SW_SHOWNORMAL);
}

bool ShellExecuteOpen(const std::string& file, const std::string& parameters, bool hidden) {
  std::wstring native = win32::Utf8ToWide(ToNativePath(file));
  if (GetFileAttributesW(native.c_str()) == INVALID_FILE_ATTRIBUTES) {
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  std::wstring wideParameters = AnsiToWide(parameters);
  return Open(native, wideParameters.empty() ? nullptr : wideParameters.c_str(),
              hidden ? SW_HIDE : SW_SHOWNORMAL);
}

}  // namespace platform
