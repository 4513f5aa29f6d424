// The system's open-file dialog, answered as a player would: the name typed
// into it and Open pressed, or Cancel.
#include <dlgs.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/layered_window.h"
#include "platform/path.h"
#include "platform/screen.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr UINT kCommand = 0x0111;  // WM_COMMAND (the prelude drops the macro)

std::wstring Wide(const std::string& utf8) {
  std::wstring out(utf8.size(), L'\0');
  out.resize(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(),
                                   static_cast<int>(out.size())));
  return out;
}

BOOL CALLBACK MatchDialog(HWND hwnd, LPARAM found) {
  wchar_t name[16] = {};
  ::GetClassNameW(hwnd, name, 16);
  if (std::wstring(name) != L"#32770" || !::IsWindowVisible(hwnd)) return TRUE;
  *reinterpret_cast<HWND*>(found) = hwnd;
  return FALSE;
}

// The dialog the thread shows now (the system's dialog class).
HWND ThreadDialog() {
  HWND found = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), MatchDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

// What the player does with the dialog and what they saw in it.
struct Player {
  std::wstring typed;  // empty: Cancel
  bool answered = false;
  int waited = 0;
  HWND owner = nullptr;
  std::vector<std::wstring> fileTypes;
};
Player* g_player = nullptr;

void CALLBACK Answer(HWND, UINT, UINT_PTR, DWORD) {
  Player& p = *g_player;
  HWND dialog = ThreadDialog();
  if (!dialog) return;
  if (p.answered) {
    // Still there (a box refusing the name): never wait for nobody.
    if (++p.waited > 100) ::PostMessageW(dialog, kCommand, IDCANCEL, 0);
    return;
  }
  p.answered = true;
  p.owner = ::GetWindow(dialog, GW_OWNER);
  HWND types = ::GetDlgItem(dialog, cmb1);
  const int count = static_cast<int>(::SendMessageW(types, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    std::wstring text(static_cast<size_t>(::SendMessageW(types, CB_GETLBTEXTLEN, i, 0)), L'\0');
    ::SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    p.fileTypes.push_back(text.c_str());
  }
  if (p.typed.empty()) {
    ::PostMessageW(dialog, kCommand, IDCANCEL, 0);
    return;
  }
  // The name box: a combo box on some versions, an edit box on others.
  HWND name = ::GetDlgItem(dialog, cmb13);
  if (!name) name = ::GetDlgItem(dialog, edt1);
  ::SetWindowTextW(name, p.typed.c_str());
  ::PostMessageW(dialog, kCommand, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
}

std::wstring WorkingFolder() {
  wchar_t folder[MAX_PATH * 2] = {};
  ::GetCurrentDirectoryW(MAX_PATH * 2, folder);
  return folder;
}

TEST(FileDialogWin32, GivesTheChosenFileAsALauncherPathWithTheDefaultExtension) {
  ASSERT_TRUE(platform::OpenScreen());
  // The dialog belongs to the launcher's window when it is the active one.
  auto window = platform::CreateLayeredWindow("owner", 40, 40);
  ASSERT_NE(window, nullptr);
  auto canvas = platform::CreateCanvas(40, 40);
  window->Update(*canvas);
  window->SetVisible(true);
  const HWND active = ::GetActiveWindow();
  ASSERT_NE(active, nullptr);

  testing_support::TempDir dir;
  std::string folder = dir.path();
  for (char& c : folder) c = c == '/' ? '\\' : c;
  // "补丁" (patch): the player types the name without its extension.
  const std::string patch = "\xe8\xa1\xa5\xe4\xb8\x81";
  testing_support::WriteFile(folder + "\\" + patch + ".xpack", "x");
  const std::string chosen = platform::FromNativePath(folder + "\\" + patch + ".xpack");
  struct Row {
    const char* extension;
    const char* filter;
    bool typed;  // false: cancelled
    std::vector<std::wstring> fileTypes;
  } rows[] = {
      {"*.xpack",
       "Update package (*.xpack)|*.xpack|All files (*.*)|*.*||",
       true,
       {L"Update package (*.xpack)", L"All files (*.*)"}},
      // "补丁包" (patch package) in GBK; no closing "||".
      {".xpack", "\xb2\xb9\xb6\xa1\xb0\xfc|*.xpack;*.zip", true, {L"\x8865\x4e01\x5305"}},
      {"xpack", "", true, {}},
      {"*.xpack", "Text (*.x)|*.x||", false, {L"Text (*.x)"}},
  };
  const std::wstring before = WorkingFolder();
  for (const Row& r : rows) {
    Player player;
    if (r.typed) player.typed = Wide(folder + "\\" + patch);
    g_player = &player;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, Answer);
    std::string path = "left over";
    const bool answered = platform::ChooseOpenFile(r.extension, r.filter, path);
    ::KillTimer(nullptr, timer);
    g_player = nullptr;
    EXPECT_TRUE(player.answered) << r.filter;
    EXPECT_EQ(answered, r.typed) << r.filter;
    EXPECT_EQ(path, r.typed ? chosen : "") << r.filter;
    EXPECT_EQ(player.fileTypes, r.fileTypes) << r.filter;
    EXPECT_EQ(player.owner, active) << r.filter;
  }
  // The launcher's paths are relative to it.
  EXPECT_EQ(WorkingFolder(), before);
}

}  // namespace
