/*
 * Finds or creates a per-user folder for runtime files and returns its path as UTF-8, or an empty
 * string when no usable folder can be had. The base is LOCALAPPDATA, or the temporary folder when
 * that variable is unset.
 */
#include <windows.h>

#include <string>

#include "platform/runtime_dir.h"
#include "platform/text.h"

namespace platform {

std::string RuntimeFolder() {
  // Looked up on every call: cheap, and tests move it between cases.
  wchar_t buffer[32768];
  std::u16string folder;
  DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, 32768);
  // A result of 32768 or more means the value did not fit and nothing was copied, so it counts as
  // unset.
  if (n == 0 || n >= 32768) n = GetTempPathW(32768, buffer);
  if (n == 0 || n >= 32768) return {};
  folder.assign(reinterpret_cast<const char16_t*>(buffer), n);
  if (folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
  folder += u"vesk-launcher";
  const auto* wide = reinterpret_cast<const wchar_t*>(folder.c_str());
  // An existing name is accepted here, but the attribute check below still refuses a file of that
  // name.
  if (!CreateDirectoryW(wide, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return {};
  const DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::SetLastError(ERROR_DIRECTORY);
    return {};
  }
  // Native paths are UTF-8 here.
  const int len =
      WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(folder.size()), nullptr, 0, nullptr, nullptr);
  std::string native(static_cast<size_t>(len), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(folder.size()), native.data(), len, nullptr,
                      nullptr);
  return native;
}

}  // namespace platform
