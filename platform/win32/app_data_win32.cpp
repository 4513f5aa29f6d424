#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include <string>

#include "platform/app_data.h"
#include "platform/text.h"

namespace platform {

std::string CommonAppDataFolder() {
  std::u16string folder;
  wchar_t buffer[32768];
  const DWORD n = GetEnvironmentVariableW(L"VESK_COMMON_APPDATA", buffer, 32768);
  if (n > 0 && n < 32768) {
    folder.assign(reinterpret_cast<const char16_t*>(buffer), n);
  } else if (SUCCEEDED(
                 SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer))) {
    folder = reinterpret_cast<const char16_t*>(buffer);
  }
  for (char16_t& c : folder)
    if (c == u'/') c = u'\\';
  // No trailing separator, except the one of a drive's root ("C:\").
  while (folder.size() > 1 && folder.back() == u'\\' && !(folder.size() == 3 && folder[1] == u':'))
    folder.pop_back();
  return text::Utf16ToAnsi(folder);
}

}  // namespace platform
