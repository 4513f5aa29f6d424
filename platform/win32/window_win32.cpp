// Windows on the system's own: one window class per class name, all served
// by one procedure that hands the layer's messages to the window's
// std::function. Findable windows are hidden top-level windows (FindWindowW
// of other processes sees only those); the others are message-only.
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/text.h"
#include "platform/win32/screen_window_class.h"
#include "platform/win32/system_prelude.h"
#include "platform/window.h"

namespace platform {
namespace {

struct WindowRecord {
  std::string className;
  std::string title;
  WindowProc proc;
};

// Windows of this process, for FindWindow and GetWindowText on the text as
// given (no round trip through UTF-16). Never destroyed: threads may still
// end (and lose their windows) while the process exits.
struct Registry {
  std::mutex mutex;
  std::map<HWND, std::shared_ptr<WindowRecord>> windows;
  std::set<std::wstring> classes;  // lower case, as the system compares them
};
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

std::shared_ptr<WindowRecord> LocalWindow(HWND hwnd) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.windows.find(hwnd);
  return it == r.windows.end() ? nullptr : it->second;
}

HWND ToHwnd(WindowHandle window) { return reinterpret_cast<HWND>(window); }
WindowHandle ToHandle(HWND hwnd) { return reinterpret_cast<WindowHandle>(hwnd); }

std::wstring Wide(const std::string& ansi) {
  std::u16string w = text::AnsiToUtf16(ansi);
  return std::wstring(w.begin(), w.end());
}

std::string Ansi(const std::wstring& wide) {
  return text::Utf16ToAnsi(std::u16string(wide.begin(), wide.end()));
}

bool MatchesNoCase(const char* wanted, const std::string& actual) {
  if (!wanted) return true;
  std::string w(wanted);
  if (w.size() != actual.size()) return false;
  for (size_t i = 0; i < w.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(w[i]), b = static_cast<unsigned char>(actual[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
    if (a != b) return false;
  }
  return true;
}

// The messages the layer defines reach the procedure; the system's own
// (creation, sizing, painting, destruction) go to DefWindowProcW, as on the
// other systems where they never exist.
bool ForTheProcedure(UINT message) {
  switch (message) {
    case WM_NULL:
    case WM_CLOSE:
    case WM_ACTIVATEAPP:
    case WM_COPYDATA:
    case WM_COMMAND:
    case WM_TIMER:
      return true;
    default:
      return message >= WM_USER;
  }
}

LRESULT CALLBACK BridgeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* created = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* record = static_cast<std::shared_ptr<WindowRecord>*>(created->lpCreateParams);
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.windows[hwnd] = *record;
  } else if (message == WM_NCDESTROY) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.windows.erase(hwnd);
  }
  if (!ForTheProcedure(message)) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  // Held for the call: the procedure may destroy its own window.
  std::shared_ptr<WindowRecord> record = LocalWindow(hwnd);
  if (!record) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  LParam l = static_cast<LParam>(lParam);
  CopyDataStruct copy;
  if (message == WM_COPYDATA && lParam != 0) {
    const auto* system = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    copy.dwData = system->dwData;
    copy.cbData = system->cbData;
    copy.lpData = system->lpData;
    l = reinterpret_cast<LParam>(&copy);
  }
  return static_cast<LRESULT>(record->proc(ToHandle(hwnd), message, wParam, l));
}

// Registered on first use, for the life of the process.
bool EnsureClass(const std::wstring& className) {
  std::wstring key = className;
  for (wchar_t& c : key) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
  }
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (r.classes.count(key)) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = BridgeProc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = className.c_str();
  if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    std::fprintf(stderr, "window: cannot register class (error %lu)\n", ::GetLastError());
    return false;
  }
  r.classes.insert(key);
  return true;
}

bool OwnedByThisThread(HWND hwnd) {
  return ::IsWindow(hwnd) && ::GetWindowThreadProcessId(hwnd, nullptr) == ::GetCurrentThreadId();
}

}  // namespace

WindowHandle CreateWindow(const std::string& className, const std::string& title, WindowProc proc,
                          bool findable) {
  if (!proc || className.empty() || className.find('\0') != std::string::npos ||
      title.find('\0') != std::string::npos) {
    errno = EINVAL;
    return 0;
  }
  std::wstring wideClass = Wide(className);
  if (!EnsureClass(wideClass)) return 0;
  auto record = std::make_shared<WindowRecord>();
  record->className = className;
  record->title = title;
  record->proc = std::move(proc);
  HWND hwnd =
      ::CreateWindowExW(0, wideClass.c_str(), Wide(title).c_str(), WS_OVERLAPPED, 0, 0, 0, 0,
                        findable ? nullptr : HWND_MESSAGE, nullptr, ::GetModuleHandleW(nullptr), &record);
  if (!hwnd) {
    std::fprintf(stderr, "window: CreateWindowExW failed (error %lu)\n", ::GetLastError());
    return 0;
  }
  return ToHandle(hwnd);
}

bool DestroyWindow(WindowHandle window) {
  HWND hwnd = ToHwnd(window);
  if (!OwnedByThisThread(hwnd)) {
    errno = ::IsWindow(hwnd) ? EPERM : ENOENT;
    return false;
  }
  return ::DestroyWindow(hwnd) != 0;
}

bool SetWindowText(WindowHandle window, const std::string& title) {
  if (title.find('\0') != std::string::npos) return false;
  auto record = LocalWindow(ToHwnd(window));
  if (!record || !::SetWindowTextW(ToHwnd(window), Wide(title).c_str())) return false;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  record->title = title;
  return true;
}

std::string GetWindowText(WindowHandle window) {
  auto record = LocalWindow(ToHwnd(window));
  if (record) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return record->title;
  }
  int length = ::GetWindowTextLengthW(ToHwnd(window));
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
  wide.resize(static_cast<size_t>(::GetWindowTextW(ToHwnd(window), &wide[0], length + 1)));
  return Ansi(wide);
}

bool IsWindow(WindowHandle window) { return window != 0 && ::IsWindow(ToHwnd(window)); }

WindowHandle FindWindow(const char* className, const char* title) {
  {
    // The process's own windows first, message-only ones included.
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto& [hwnd, record] : r.windows) {
      if (MatchesNoCase(className, record->className) && MatchesNoCase(title, record->title)) {
        return ToHandle(hwnd);
      }
    }
  }
  std::wstring wideClass = className ? Wide(className) : std::wstring();
  std::wstring wideTitle = title ? Wide(title) : std::wstring();
  // The composed window of a launcher has its title too: a peer's window is
  // the other one, as on systems where the screen's windows are not the
  // platform's.
  for (HWND after = nullptr;;) {
    after = ::FindWindowExW(nullptr, after, className ? wideClass.c_str() : nullptr,
                            title ? wideTitle.c_str() : nullptr);
    if (!after) return 0;
    wchar_t found[64] = {};
    ::GetClassNameW(after, found, 64);
    if (std::wstring(found) != win32::kLayeredWindowClass) return ToHandle(after);
  }
}

namespace {

// WM_COPYDATA goes out as the system's own record; other messages as given.
bool Deliver(WindowHandle window, uint32_t message, WParam wParam, LParam lParam, UINT timeoutMs, bool timed,
             LResult* result) {
  *result = 0;
  HWND hwnd = ToHwnd(window);
  if (window == 0 || !::IsWindow(hwnd)) {
    errno = ENOENT;
    return false;
  }
  LPARAM l = static_cast<LPARAM>(lParam);
  COPYDATASTRUCT system{};
  if (message == WM_COPYDATA && lParam != 0) {
    const auto* copy = reinterpret_cast<const CopyDataStruct*>(lParam);
    system.dwData = copy->dwData;
    system.cbData = copy->cbData;
    system.lpData = const_cast<void*>(copy->lpData);
    l = reinterpret_cast<LPARAM>(&system);
  }
  if (!timed) {
    // SendMessageW cannot tell a vanished window from a result of 0.
    *result = static_cast<LResult>(::SendMessageW(hwnd, message, wParam, l));
    return true;
  }
  DWORD_PTR answer = 0;
  ::SetLastError(0);
  if (!::SendMessageTimeoutW(hwnd, message, wParam, l, SMTO_NORMAL, timeoutMs, &answer)) {
    errno = ::GetLastError() == ERROR_TIMEOUT ? ETIMEDOUT : ENOENT;
    return false;
  }
  *result = static_cast<LResult>(answer);
  return true;
}

}  // namespace

LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  LResult result = 0;
  Deliver(window, message, wParam, lParam, 0, false, &result);
  return result;
}

bool SendMessageTimeout(WindowHandle window, uint32_t message, WParam wParam, LParam lParam,
                        uint32_t timeoutMs, LResult* result) {
  LResult r = 0;
  bool ok = Deliver(window, message, wParam, lParam, timeoutMs, true, &r);
  if (result) *result = r;
  return ok;
}

bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  // A null window would post to this thread's own queue instead.
  if (message == WM_COPYDATA || window == 0) {
    errno = EINVAL;
    return false;
  }
  if (!::PostMessageW(ToHwnd(window), message, wParam, static_cast<LPARAM>(lParam))) {
    errno = ENOENT;
    return false;
  }
  return true;
}

bool SetTimer(WindowHandle window, uintptr_t id, uint32_t intervalMs) {
  HWND hwnd = ToHwnd(window);
  if (!OwnedByThisThread(hwnd)) return false;
  return ::SetTimer(hwnd, id, intervalMs, nullptr) != 0;
}

bool KillTimer(WindowHandle window, uintptr_t id) {
  HWND hwnd = ToHwnd(window);
  if (!OwnedByThisThread(hwnd)) return false;
  return ::KillTimer(hwnd, id) != 0;
}

}  // namespace platform
