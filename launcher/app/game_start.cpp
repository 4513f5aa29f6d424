/*
 * Starts the game program through the shell and watches the game client's window. StartGame checks
 * that the file exists, passes the fixed first parameter and then the launcher's other arguments,
 * and logs the outcome with the GBK texts. WaitClientWindowClosed polls IsClientRunning until the
 * window is gone or the time runs out.
 */
#include "launcher/app/game_start.h"

#include "common/launcher_log.h"
#include "launcher/app/app_texts.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/message_box.h"
#include "platform/shell.h"
#include "platform/window.h"

bool StartGame(const std::string& gamePath, const std::string& otherArguments,
               const std::string& programName) {
  // With no game program to start, this counts as success and nothing is shown.
  if (gamePath.empty()) return true;
  if (!platform::fs::Exists(gamePath)) {
    LauncherLog("game program %s not found", gamePath.c_str());
    platform::ShowMessageBox(gamePath, programName);
    return false;
  }
  std::string parameters = kGameStartParameter;
  if (!otherArguments.empty()) parameters += " " + otherArguments;
  bool started = platform::ShellExecuteOpen(gamePath, parameters, true);
  LauncherLog("%s", started ? app_texts::kGameStarted : app_texts::kGameStartFailed);
  return started;
}

bool IsClientRunning() { return platform::FindWindow(kClientWindowClass, nullptr) != 0; }

bool WaitClientWindowClosed(uint32_t timeoutMs) {
  const uint32_t start = platform::TickCount();
  for (;;) {
    if (!IsClientRunning()) return true;
    // The unsigned subtraction keeps the elapsed time right across a wrap of the tick count: with
    // start 0xFFFFFFF0 and now 0x10, the result is 0x20.
    if (platform::TickCount() - start >= timeoutMs) return false;
    platform::SleepMs(10);
  }
}
