// A scriptable stand-in for the downloader program: a window titled
// "Fetcher.exe" that answers the launcher's messages with the messages and
// copy-data records its script lists (see fetcher_script.h).
//
// The launcher starts the downloader without arguments, so the script and
// the record file come from the environment (FAKE_FETCHER_SCRIPT,
// FAKE_FETCHER_RECORD) unless given as --script FILE and --record FILE.
// Record lines: "ready <handle>", "message <n> <wParam> <lParam>",
// "copydata <kind> <hex bytes>", "sent <n> <result>", "posted <n>",
// "sent-copydata <kind> <result>", "failed <verb> <line>", "exit <code>".
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/message_loop.h"
#include "platform/path.h"
#include "platform/window.h"
#include "tools/fake_fetcher/fetcher_script.h"
#include "tools/peer_record/peer_record.h"

namespace {

// A message the window posts to itself so queued actions run from the message loop, after the
// handler that queued them has returned its answer.
constexpr uint32_t kRunPending = platform::WM_USER + 0x7e5;
// When this timer fires the program records "timeout" and quits with code 3.
constexpr uintptr_t kLifetimeTimer = 0x7e57;

using peer::Hex;
using peer::Record;

// Turns each pair of hex digits into a byte, e.g. "41ff" gives 0x41 0xff; an odd length, or a pair
// strtol does not read to its end, returns false.
bool FromHex(const std::string& hex, std::string& bytes) {
  if (hex.size() % 2) return false;
  for (size_t i = 0; i < hex.size(); i += 2) {
    char* end = nullptr;
    std::string pair = hex.substr(i, 2);
    long v = std::strtol(pair.c_str(), &end, 16);
    if (*end) return false;
    bytes += static_cast<char>(v);
  }
  return true;
}

// Owns the window, the parsed script and a queue of actions: Proc records each incoming message,
// queues the actions of the script's handler for it and answers with that handler's result, and
// RunPending later carries the actions out.
class Fetcher {
 public:
  explicit Fetcher(FetcherScript script) : script_(std::move(script)) {}

  bool Create() {
    window_ = platform::CreateWindow("FakeFetcherWnd", "Fetcher.exe",
                                     [this](platform::WindowHandle, uint32_t m, platform::WParam w,
                                            platform::LParam l) { return Proc(m, w, l); });
    return window_ != 0;
  }
  platform::WindowHandle Window() const { return window_; }

  // Each call posts one kRunPending, so a later kRunPending may find the queue already emptied,
  // which only makes RunPending return at once.
  void Queue(const std::vector<ScriptAction>& actions) {
    pending_.insert(pending_.end(), actions.begin(), actions.end());
    platform::PostMessage(window_, kRunPending, 0, 0);
  }

 private:
  // Answers at once; the scripted actions run afterwards from the loop, as a
  // real downloader works on after taking its order.
  platform::LResult Proc(uint32_t message, platform::WParam w, platform::LParam l) {
    if (message == kRunPending) {
      RunPending();
      return 0;
    }
    if (message == platform::WM_TIMER && w == kLifetimeTimer) {
      Record("timeout");
      platform::PostQuitMessage(3);
      return 0;
    }
    if (message == platform::WM_COPYDATA) {
      auto* copy = reinterpret_cast<const platform::CopyDataStruct*>(l);
      Record("copydata " + std::to_string(copy->dwData) + " " + Hex(copy->lpData, copy->cbData));
    } else {
      Record("message " + std::to_string(message) + " " + std::to_string(w) + " " + std::to_string(l));
    }
    // An unscripted message is answered with 0; WM_CLOSE ends the loop only when the script has no
    // handler for it, so a script that handles it must exit itself.
    auto it = script_.handlers.find(message);
    if (it == script_.handlers.end()) {
      if (message == platform::WM_CLOSE) platform::PostQuitMessage(0);
      return 0;
    }
    Queue(it->second.actions);
    // The scripted result goes back to the sender before any of the handler's actions run.
    return static_cast<platform::LResult>(it->second.result);
  }

  // Looks the window up afresh for every post, send or copydata action, by class or by title as
  // the script chose, pumping messages for up to 5000 ms; 0 means it never appeared.
  platform::WindowHandle Target() {
    const char* cls = script_.targetByClass ? script_.target.c_str() : nullptr;
    const char* title = script_.targetByClass ? nullptr : script_.target.c_str();
    platform::WindowHandle target = 0;
    platform::PumpMessagesUntil([&] { return (target = platform::FindWindow(cls, title)) != 0; }, 5000);
    return target;
  }

  // Runs actions in order; a failed one is recorded with its verb and script line and the rest
  // still run, but after exit the remaining actions are left unrun.
  void RunPending() {
    while (!pending_.empty()) {
      ScriptAction a = pending_.front();
      pending_.pop_front();
      if (!Run(a)) Record("failed " + a.verb + " " + std::to_string(a.line));
      if (quit_) return;
    }
  }

  bool Run(const ScriptAction& a) {
    // Numbers a verb does not use stay 0.
    int64_t n[3] = {0, 0, 0};
    if (a.verb == "sleep") {
      ParseNumber(a.words[0], n[0]);
      // The condition never holds, so this waits out the full number of milliseconds while pumping
      // messages.
      platform::PumpMessagesUntil([] { return false; }, static_cast<uint32_t>(n[0]));
      return true;
    }
    if (a.verb == "exit") {
      ParseNumber(a.words[0], n[0]);
      platform::PostQuitMessage(static_cast<int>(n[0]));
      // Stops RunPending before the next action.
      quit_ = true;
      return true;
    }
    // Copying needs no target window, so it is handled before the lookup.
    if (a.verb == "copy") return platform::fs::CopyFile(a.words[0], a.words[1], false);
    platform::WindowHandle target = Target();
    if (!target) return false;
    // A post succeeds once queued; a send waits up to 10000 ms for the answer and records it.
    if (a.verb == "post" || a.verb == "send") {
      for (int i = 0; i < 3; ++i) ParseNumber(a.words[i], n[i]);
      auto m = static_cast<uint32_t>(n[0]);
      if (a.verb == "post") {
        if (!platform::PostMessage(target, m, static_cast<platform::WParam>(n[1]), n[2])) return false;
        Record("posted " + std::to_string(m));
        return true;
      }
      platform::LResult result = 0;
      if (!platform::SendMessageTimeout(target, m, static_cast<platform::WParam>(n[1]), n[2], 10000,
                                        &result)) {
        return false;
      }
      Record("sent " + std::to_string(m) + " " + std::to_string(result));
      return true;
    }
    // copydata
    ParseNumber(a.words[0], n[0]);
    // Words are kind, then text, hex or progress, then that form's arguments.
    std::string bytes;
    if (a.words[1] == "text") {
      // Text goes with its terminating NUL, so "abc" sends 4 bytes.
      bytes = a.words[2] + '\0';
    } else if (a.words[1] == "hex") {
      if (!FromHex(a.words[2], bytes)) return false;
    } else {
      // Parsing the three progress numbers overwrites n[0], so the kind is read again below; six
      // words means the script ended with "nospeed".
      for (int i = 0; i < 3; ++i) ParseNumber(a.words[2 + i], n[i]);
      bytes = ProgressRecord(static_cast<uint32_t>(n[0]), static_cast<uint32_t>(n[1]),
                             static_cast<int32_t>(n[2]), a.words.size() == 6);
      ParseNumber(a.words[0], n[0]);
    }
    platform::CopyDataStruct copy;
    copy.dwData = static_cast<uintptr_t>(n[0]);
    copy.cbData = static_cast<uint32_t>(bytes.size());
    copy.lpData = bytes.data();
    platform::LResult result = 0;
    // wParam carries the fetcher's own window; the stack copy stays valid because the send is
    // synchronous.
    if (!platform::SendMessageTimeout(target, platform::WM_COPYDATA, window_,
                                      reinterpret_cast<platform::LParam>(&copy), 10000, &result)) {
      return false;
    }
    Record("sent-copydata " + std::to_string(copy.dwData) + " " + std::to_string(result));
    return true;
  }

  FetcherScript script_;
  platform::WindowHandle window_ = 0;
  std::deque<ScriptAction> pending_;
  bool quit_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const char* scriptEnv = std::getenv("FAKE_FETCHER_SCRIPT");
  const char* recordEnv = std::getenv("FAKE_FETCHER_RECORD");
  // Environment values are defaults that --script and --record override; --lifetime-ms has no
  // environment form.
  std::string scriptPath = scriptEnv ? scriptEnv : "", recordPath = recordEnv ? recordEnv : "";
  int lifetime = 60000;
  // Options are read in name-value pairs, so a trailing name without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--script") scriptPath = argv[i + 1];
    if (a == "--record") recordPath = argv[i + 1];
    if (a == "--lifetime-ms") lifetime = std::atoi(argv[i + 1]);
  }
  peer::OpenRecord(recordPath.c_str());
  std::string text;
  // With no script path the text stays empty, which parses to an empty script: the fetcher then
  // only records messages and ends on WM_CLOSE or the timer.
  if (!scriptPath.empty() && !platform::fs::ReadWholeFile(platform::FromNativePath(scriptPath), text)) {
    std::fprintf(stderr, "fake_fetcher: cannot read %s\n", scriptPath.c_str());
    return 2;
  }
  FetcherScript script;
  std::string error;
  if (!ParseFetcherScript(text, script, error)) {
    std::fprintf(stderr, "fake_fetcher: %s: %s\n", scriptPath.c_str(), error.c_str());
    Record("bad-script " + error);
    return 2;
  }
  Fetcher fetcher(script);
  if (!fetcher.Create()) {
    std::fprintf(stderr, "fake_fetcher: cannot create its window\n");
    return 2;
  }
  // A lifetime that atoi reads as zero or less, including unreadable text, falls back to 60000 ms.
  platform::SetTimer(fetcher.Window(), kLifetimeTimer,
                     static_cast<uint32_t>(lifetime > 0 ? lifetime : 60000));
  Record("ready " + std::to_string(fetcher.Window()));
  // Start actions run only once the loop below dispatches the posted kRunPending, after "ready" is
  // recorded.
  if (!script.start.empty()) fetcher.Queue(script.start);
  int code = platform::RunMessageLoop();
  platform::DestroyWindow(fetcher.Window());
  Record("exit " + std::to_string(code));
  return code;
}
