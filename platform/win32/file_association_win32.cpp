// The association lives in the user's own classes (HKCU\Software\Classes),
// which the shell merges into HKEY_CLASSES_ROOT and which need no
// administrator rights:
//   <extension>                      (default) = type identifier
//   <type>                           (default) = description
//   <type>\DefaultIcon               (default) = icon path
//   <type>\shell\open\command        (default) = "program" "%1"
// Values already as wanted are left alone, so that a start that changes
// nothing neither writes nor makes the shell reload its associations.
#include <windows.h>
// needs windows.h first
#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_association.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/win32/wide_utf8.h"

namespace platform {
namespace {

const wchar_t kClasses[] = L"Software\\Classes\\";

std::wstring FullPath(const std::string& launcherPath) {
  std::wstring native = win32::Utf8ToWide(ToNativePath(launcherPath));
  DWORD n = GetFullPathNameW(native.c_str(), 0, nullptr, nullptr);
  if (n == 0) return native;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(native.c_str(), n, full.data(), nullptr);
  full.resize(n);
  return full;
}

bool HasDefaultValue(const std::wstring& key, const std::wstring& value) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
    return false;
  DWORD type = 0, size = 0;
  bool same = false;
  if (RegQueryValueExW(handle, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
      size == (value.size() + 1) * sizeof(wchar_t)) {
    std::vector<wchar_t> stored(value.size() + 1);
    if (RegQueryValueExW(handle, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(stored.data()), &size) ==
        ERROR_SUCCESS)
      same = std::wstring(stored.data(), value.size()) == value && stored[value.size()] == L'\0';
  }
  RegCloseKey(handle);
  return same;
}

// Sets the key's default value unless it already holds it; *changed notes a write.
bool SetDefaultValue(const std::wstring& key, const std::wstring& value, bool* changed) {
  if (HasDefaultValue(key, value)) return true;
  HKEY handle = nullptr;
  LONG r = RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                           nullptr);
  if (r == ERROR_SUCCESS) {
    r = RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
  }
  if (r != ERROR_SUCCESS) {
    ::SetLastError(static_cast<DWORD>(r));
    return false;
  }
  *changed = true;
  return true;
}

std::wstring AnsiToWide(const std::string& ansi) {
  std::u16string wide = text::AnsiToUtf16(ansi);
  return std::wstring(wide.begin(), wide.end());
}

}  // namespace

bool RegisterFileAssociation(const FileAssociation& a) {
  if (a.extension.size() < 2 || a.extension[0] != '.' || a.typeId.empty()) return false;
  std::wstring type = AnsiToWide(a.typeId);
  std::wstring typeKey = kClasses + type;
  std::wstring command = L"\"" + FullPath(a.program) + L"\" \"%1\"";
  bool changed = false;
  bool ok = SetDefaultValue(kClasses + AnsiToWide(a.extension), type, &changed) &&
            SetDefaultValue(typeKey, AnsiToWide(a.description), &changed) &&
            (a.icon.empty() || SetDefaultValue(typeKey + L"\\DefaultIcon", FullPath(a.icon), &changed)) &&
            SetDefaultValue(typeKey + L"\\shell\\open\\command", command, &changed);
  if (!ok) {
    DWORD error = GetLastError();
    std::fprintf(stderr, "file association %s: cannot write the registry (%lu)\n", a.extension.c_str(),
                 static_cast<unsigned long>(error));
    ::SetLastError(error);
  }
  if (changed) SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  return ok;
}

}  // namespace platform
