// A stand-in for the game client: a window of class "VESKCLIENTWND" that
// records how it was started and every message it receives, and ends on
// WM_CLOSE. Started by the launcher as the game, it takes no options; its
// settings come from the environment:
//   FAKE_CLIENT_RECORD       file to append the record lines to
//   FAKE_CLIENT_TITLE        window title (default "Vesk Client")
//   FAKE_CLIENT_LIFETIME_MS  end by itself after this long (default 60000)
// Record lines: "arg <text>" per argument, "ready <handle>", "message <n>
// <wParam> <lParam>", "copydata <kind> <hex bytes>", "exit <code>". Every message is
// answered with wParam + lParam + 1, a copy-data record with its size.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/message_loop.h"
#include "platform/window.h"
#include "tools/peer_record/peer_record.h"

namespace {

constexpr uintptr_t kLifetimeTimer = 0x7e57;

using peer::Hex;
using peer::Record;

const char* Env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const char* recordPath = std::getenv("FAKE_CLIENT_RECORD");
  peer::OpenRecord(recordPath);
  for (int i = 1; i < argc; ++i) Record(std::string("arg ") + argv[i]);

  platform::WindowHandle window = platform::CreateWindow(
      "VESKCLIENTWND", Env("FAKE_CLIENT_TITLE", "Vesk Client"),
      [](platform::WindowHandle, uint32_t message, platform::WParam w,
         platform::LParam l) -> platform::LResult {
        if (message == platform::WM_COPYDATA) {
          auto* copy = reinterpret_cast<const platform::CopyDataStruct*>(l);
          Record("copydata " + std::to_string(copy->dwData) + " " + Hex(copy->lpData, copy->cbData));
          return static_cast<platform::LResult>(copy->cbData);
        }
        if (message == platform::WM_TIMER && w == kLifetimeTimer) {
          platform::PostQuitMessage(3);  // nobody closed it: a test went wrong
          return 0;
        }
        Record("message " + std::to_string(message) + " " + std::to_string(w) + " " + std::to_string(l));
        if (message == platform::WM_CLOSE) platform::PostQuitMessage(0);
        return static_cast<platform::LResult>(w) + l + 1;
      });
  if (!window) {
    std::fprintf(stderr, "fake_client: cannot create its window\n");
    return 2;
  }
  Record("ready " + std::to_string(window));
  int lifetime = std::atoi(Env("FAKE_CLIENT_LIFETIME_MS", "60000"));
  platform::SetTimer(window, kLifetimeTimer, static_cast<uint32_t>(lifetime > 0 ? lifetime : 60000));
  int code = platform::RunMessageLoop();
  platform::DestroyWindow(window);
  Record("exit " + std::to_string(code));
  return code;
}
