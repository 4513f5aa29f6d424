// A named kernel mutex that is never waited on: whoever creates the name
// first holds it until its handle closes, which the system does when the
// holder dies.
#include <cstdio>
#include <string>

#include "platform/named_mutex.h"
#include "platform/text.h"
#include "platform/win32/system_prelude.h"

namespace platform {

NamedMutex::~NamedMutex() { Release(); }

NamedMutex::Result NamedMutex::Create(const std::string& name) {
  Release();
  std::u16string wide = text::AnsiToUtf16(name);
  HANDLE handle = ::CreateMutexW(nullptr, FALSE, std::wstring(wide.begin(), wide.end()).c_str());
  DWORD error = ::GetLastError();
  if (!handle) {
    // Made by another user, or elevated, with a narrower access list.
    if (error == ERROR_ACCESS_DENIED) return Result::AlreadyExists;
    std::fprintf(stderr, "named mutex %s: CreateMutexW failed (error %lu)\n", name.c_str(), error);
    return Result::Failed;
  }
  if (error == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(handle);
    ::SetLastError(error);
    return Result::AlreadyExists;
  }
  handle_ = reinterpret_cast<intptr_t>(handle);
  return Result::Created;
}

void NamedMutex::Release() {
  if (handle_ == kNone) return;
  ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kNone;
}

}  // namespace platform
