// A stand-in for the game platform: it opens its own window (the one the
// launcher reports to), finds the launcher's window by class, sends or posts
// the platform's two registered messages, and records every copy-data record
// it receives.
//
//   fake_platform --record FILE [--class C] [--title T]
//                 [--launcher-class NAME] [--lifetime-ms N] ACTION...
// Actions, run in order:
//   find               wait up to 10 s for the launcher window
//   send-check | post-check      "CHECK_VERSION_MESSAGE_FOR_PLATFORM"
//   send-restore | post-restore  "{4277FC4A-F042-48b8-9040-816558B54811}"
//   wait-records N     handle messages until N copy-data records came (10 s)
//   serve              handle messages until WM_CLOSE (or the lifetime)
// Record lines: "window <handle>", "found <handle>" / "not-found", "sent
// <name> <number> <result>" / "send-failed <name>", "posted <name> <number>",
// "copydata <kind> <size> <hex bytes>", "message <n> <wParam> <lParam>",
// "timeout". Copy-data records are answered with 1, other messages with 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/message_loop.h"
#include "platform/window.h"
#include "tools/peer_record/peer_record.h"

namespace {

constexpr uintptr_t kLifetimeTimer = 0x7e57;
int g_records = 0;

using peer::Hex;
using peer::Record;

const char* MessageName(const std::string& action) {
  if (action.find("check") != std::string::npos) return "CHECK_VERSION_MESSAGE_FOR_PLATFORM";
  return "{4277FC4A-F042-48b8-9040-816558B54811}";
}

int Usage() {
  std::fprintf(stderr,
               "usage: fake_platform --record FILE [--class C] [--title T] [--launcher-class NAME]\n"
               "       [--lifetime-ms N] (find|send-check|post-check|send-restore|post-restore|\n"
               "       wait-records N|serve)...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string recordPath, className = "VeskPlatformWnd", title = "Vesk Platform",
                          launcherClass = "VESK_LAUNCHER_TARN";
  int lifetime = 60000;
  std::vector<std::string> actions;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool hasValue = i + 1 < argc;
    if (a == "--record" && hasValue) {
      recordPath = argv[++i];
    } else if (a == "--class" && hasValue) {
      className = argv[++i];
    } else if (a == "--title" && hasValue) {
      title = argv[++i];
    } else if (a == "--launcher-class" && hasValue) {
      launcherClass = argv[++i];
    } else if (a == "--lifetime-ms" && hasValue) {
      lifetime = std::atoi(argv[++i]);
    } else if (a.rfind("--", 0) == 0) {
      return Usage();
    } else {
      actions.push_back(a);
    }
  }
  if (recordPath.empty()) return Usage();
  peer::OpenRecord(recordPath.c_str());

  platform::WindowHandle window = platform::CreateWindow(
      className, title,
      [](platform::WindowHandle, uint32_t message, platform::WParam w,
         platform::LParam l) -> platform::LResult {
        if (message == platform::WM_COPYDATA) {
          auto* copy = reinterpret_cast<const platform::CopyDataStruct*>(l);
          Record("copydata " + std::to_string(copy->dwData) + " " + std::to_string(copy->cbData) + " " +
                 Hex(copy->lpData, copy->cbData));
          ++g_records;
          return 1;
        }
        if (message == platform::WM_TIMER && w == kLifetimeTimer) {
          Record("timeout");
          std::exit(3);
        }
        Record("message " + std::to_string(message) + " " + std::to_string(w) + " " + std::to_string(l));
        if (message == platform::WM_CLOSE) platform::PostQuitMessage(0);
        return 0;
      });
  if (!window) {
    std::fprintf(stderr, "fake_platform: cannot create its window\n");
    return 2;
  }
  platform::SetTimer(window, kLifetimeTimer, static_cast<uint32_t>(lifetime > 0 ? lifetime : 60000));
  Record("window " + std::to_string(window));

  platform::WindowHandle launcher = 0;
  for (size_t i = 0; i < actions.size(); ++i) {
    const std::string& action = actions[i];
    if (action == "find") {
      bool found = platform::PumpMessagesUntil(
          [&] { return (launcher = platform::FindWindow(launcherClass.c_str(), nullptr)) != 0; }, 10000);
      Record(found ? "found " + std::to_string(launcher) : std::string("not-found"));
      if (!found) return 1;
    } else if (action == "send-check" || action == "send-restore") {
      uint32_t number = platform::RegisterWindowMessage(MessageName(action));
      platform::LResult result = 0;
      if (platform::SendMessageTimeout(launcher, number, 0, 0, 10000, &result)) {
        Record(std::string("sent ") + MessageName(action) + " " + std::to_string(number) + " " +
               std::to_string(result));
      } else {
        Record(std::string("send-failed ") + MessageName(action));
      }
    } else if (action == "post-check" || action == "post-restore") {
      uint32_t number = platform::RegisterWindowMessage(MessageName(action));
      bool ok = platform::PostMessage(launcher, number, 0, 0);
      Record(std::string(ok ? "posted " : "post-failed ") + MessageName(action) + " " +
             std::to_string(number));
    } else if (action == "wait-records" && i + 1 < actions.size()) {
      int wanted = std::atoi(actions[++i].c_str());
      if (!platform::PumpMessagesUntil([&] { return g_records >= wanted; }, 10000)) Record("timeout");
    } else if (action == "serve") {
      platform::RunMessageLoop();
    } else {
      return Usage();
    }
  }
  platform::DestroyWindow(window);
  Record("exit");
  return 0;
}
