// The open-file dialog: the system's own (GetOpenFileNameW, explorer style).
#include <windows.h>
// After <windows.h>, which it needs.
#include <commdlg.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/screen.h"
#include "platform/win32/screen/screen_win32.h"
#include "platform/win32/wide_utf8.h"

namespace platform {
namespace {

// "Text (*.x)|*.x||" -> the system's list of NUL-ended names and patterns,
// ended by one more NUL; empty when nothing is left.
std::wstring SystemFilter(const std::string& filter) {
  std::vector<std::wstring> parts(1);
  for (wchar_t c : win32::WideText(filter)) {
    if (c == L'|') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  std::wstring list;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty() && parts[i + 1].empty()) break;  // the closing "||"
    if (parts[i + 1].empty()) continue;
    list += (parts[i].empty() ? parts[i + 1] : parts[i]) + L'\0' + parts[i + 1] + L'\0';
  }
  if (!list.empty()) list += L'\0';
  return list;
}

// "*.xpack", ".xpack" and "xpack" all name the extension; the system wants
// it without the dot.
std::wstring SystemExtension(const std::string& defaultExtension) {
  std::wstring extension = win32::WideText(defaultExtension);
  size_t start = extension.find_first_not_of(L"*.");
  return start == std::wstring::npos ? std::wstring() : extension.substr(start);
}

}  // namespace

bool ChooseOpenFile(const std::string& defaultExtension, const std::string& filter, std::string& path) {
  path.clear();
  if (!ScreenOpen()) {
    std::fprintf(stderr, "open-file dialog: no screen to show it on\n");
    return false;
  }
  const std::wstring filterList = SystemFilter(filter);
  const std::wstring extension = SystemExtension(defaultExtension);
  std::vector<wchar_t> chosen(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = ::GetActiveWindow();
  dialog.lpstrFilter = filterList.empty() ? nullptr : filterList.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = chosen.data();
  dialog.nMaxFile = static_cast<DWORD>(chosen.size());
  dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  // The launcher's paths are relative to the working folder: the dialog
  // must leave it where it was. No OFN_FILEMUSTEXIST: Wine checks the name
  // before adding the default extension and so refuses a name typed without
  // it; the caller reports a file it cannot read anyway.
  dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!::GetOpenFileNameW(&dialog)) {
    if (DWORD error = ::CommDlgExtendedError()) {
      std::fprintf(stderr, "open-file dialog: cannot show it (error 0x%lx)\n", error);
    }
    return false;
  }
  path = FromNativePath(win32::WideToUtf8(chosen.data()));
  return !path.empty();
}

}  // namespace platform
