// Opening the screen, once per process, in child processes: on a window
// station nobody sees (a service's) there is none; on the player's, message
// boxes become the system's own unless the program installed its handler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/layered_window.h"
#include "platform/message_box.h"
#include "platform/screen.h"

namespace {

using platform::MessageBoxAnswer;
using platform::MessageBoxButtons;

constexpr UINT kCommand = 0x0111;  // WM_COMMAND (the prelude drops the macro)

// Every check of a child gives its own exit code.
int NoScreenOnAHiddenWindowStation() {
  HWINSTA hidden = ::CreateWindowStationW(nullptr, 0, WINSTA_ALL_ACCESS, nullptr);
  if (!hidden || !::SetProcessWindowStation(hidden)) return 10;
  if (platform::OpenScreen() || platform::ScreenOpen()) return 11;
  std::string path = "left over";
  if (platform::ChooseOpenFile("*.x", "Text (*.x)|*.x||", path) || !path.empty()) return 12;
  if (platform::GrabScreen({0, 0, 10, 10}, "shot.png")) return 13;
  // Boxes stay on standard error, answered with their default.
  if (platform::ShowMessageBox("t", "t", MessageBoxButtons::YesNo) != MessageBoxAnswer::Yes) return 14;
  if (platform::CreateLayeredWindow("w", 10, 10) != nullptr) return 15;
  return 0;
}

TEST(ScreenOpenWin32, AWindowStationNobodySeesHasNoScreen) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Said nothing about; only what needed a screen says so.
  EXPECT_EXIT(std::exit(NoScreenOnAHiddenWindowStation()), testing::ExitedWithCode(0),
              "^open-file dialog: no screen.*\n\\[message box\\].*\nwindow w: no screen");
}

BOOL CALLBACK PressNo(HWND hwnd, LPARAM pressed) {
  wchar_t name[16] = {};
  ::GetClassNameW(hwnd, name, 16);
  if (std::wstring(name) != L"#32770" || !::IsWindowVisible(hwnd)) return TRUE;
  *reinterpret_cast<bool*>(pressed) = ::PostMessageW(hwnd, kCommand, IDNO, 0) != FALSE;
  return FALSE;
}

bool g_pressed = false;
void CALLBACK Player(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_pressed) ::EnumThreadWindows(::GetCurrentThreadId(), PressNo, reinterpret_cast<LPARAM>(&g_pressed));
}

// A box once the screen is open: the system's, which the player answers No
// (standard error would answer Yes); or the program's own handler.
int BoxOnTheOpenScreen(bool ownHandler) {
  std::vector<std::string> recorded;
  if (ownHandler) {
    platform::SetMessageBoxHandler([&](const platform::MessageBoxRequest& box) {
      recorded.push_back(box.text);
      return MessageBoxAnswer::Cancel;
    });
  }
  if (!platform::OpenScreen()) return 10;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, Player);
  const MessageBoxAnswer answer = platform::ShowMessageBox("?", "t", MessageBoxButtons::YesNoCancel);
  ::KillTimer(nullptr, timer);
  if (ownHandler) return answer == MessageBoxAnswer::Cancel && recorded.size() == 1 && !g_pressed ? 0 : 11;
  return answer == MessageBoxAnswer::No && g_pressed ? 0 : 12;
}

TEST(ScreenOpenWin32, MessageBoxesBecomeTheSystemsUnlessTheProgramHasItsOwn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (bool ownHandler : {false, true}) {
    EXPECT_EXIT(std::exit(BoxOnTheOpenScreen(ownHandler)), testing::ExitedWithCode(0), "") << ownHandler;
  }
}

}  // namespace
