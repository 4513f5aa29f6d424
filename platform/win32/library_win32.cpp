#include <windows.h>

#include <string>

#include "platform/library.h"
#include "platform/text.h"

namespace platform {

bool Library::Load(const std::string& path) {
  Unload();
  std::u16string wide = text::AnsiToUtf16(path);
  for (char16_t& c : wide)
    if (c == u'/') c = u'\\';
  // The full path: the library's own folder is then searched first for what
  // it imports, and nothing is searched for the library itself.
  wchar_t full[MAX_PATH * 4];
  const DWORD n =
      GetFullPathNameW(reinterpret_cast<const wchar_t*>(wide.c_str()), MAX_PATH * 4, full, nullptr);
  if (n == 0 || n >= MAX_PATH * 4) return false;
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  handle_ = LoadLibraryExW(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  const DWORD error = GetLastError();
  SetErrorMode(oldMode);
  ::SetLastError(error);
  return handle_ != nullptr;
}

void* Library::Symbol(const char* name) const {
  if (!handle_) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void Library::Unload() {
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
  handle_ = nullptr;
}

}  // namespace platform
