/*
 * Exposes the thread's last system error as a plain int and turns an error code into message text.
 * ErrorText asks FormatMessageW to allocate a wide buffer, copies and frees it, trims the trailing
 * break, and converts the text with text::Utf16ToAnsi.
 */
#include <windows.h>

#include <string>

#include "platform/error.h"
#include "platform/text.h"

namespace platform {

int LastError() { return static_cast<int>(::GetLastError()); }

void SetLastError(int code) { ::SetLastError(static_cast<DWORD>(code)); }

std::string ErrorText(int code) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string wide;
  if (n > 0 && buffer) wide.assign(reinterpret_cast<const char16_t*>(buffer), n);
  if (buffer) LocalFree(buffer);
  // Messages end in a line break, unwanted inside a log line.
  while (!wide.empty() && (wide.back() == u'\n' || wide.back() == u'\r' || wide.back() == u' '))
    wide.pop_back();
  // An unknown code, or a message of only spaces and breaks, gives for example "error 1234".
  if (wide.empty()) return "error " + std::to_string(code);
  return text::Utf16ToAnsi(wide);
}

}  // namespace platform
