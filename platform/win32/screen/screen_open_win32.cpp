// The screen is the window station the process runs on: an interactive,
// visible one (a player's desktop), not a service's.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/message_box.h"
#include "platform/screen.h"

namespace platform {
namespace {

std::once_flag g_once;
std::atomic<bool> g_open{false};

bool VisibleWindowStation() {
  HWINSTA station = ::GetProcessWindowStation();
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  if (!station || !::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed)) {
    std::fprintf(stderr, "screen: cannot ask the window station (error %lu)\n", ::GetLastError());
    return false;
  }
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

// The system's boxes, unless the program installed its own (a test's).
void InstallScreenMessageBoxes() {
  MessageBoxHandler previous = SetMessageBoxHandler(SystemMessageBoxHandler());
  if (previous) SetMessageBoxHandler(std::move(previous));
}

}  // namespace

bool OpenScreen() {
  std::call_once(g_once, [] {
    g_open = VisibleWindowStation();
    if (g_open) InstallScreenMessageBoxes();
  });
  return g_open;
}

bool ScreenOpen() { return g_open; }

}  // namespace platform
