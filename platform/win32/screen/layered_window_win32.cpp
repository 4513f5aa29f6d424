// The composed window: a layered popup whose every pixel comes from the last
// canvas it was given through UpdateLayeredWindow, reporting the mouse to its
// owner.
#include <windowsx.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/layered_window.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "platform/win32/screen/layered_window_surface_win32.h"
#include "platform/win32/screen/screen_win32.h"
#include "platform/win32/screen_window_class.h"

namespace platform {
namespace {

constexpr const wchar_t* kClassName = win32::kLayeredWindowClass;
// Posted by StartDrag: the system's move starts once the press's handler has
// returned.
constexpr UINT kStartMove = WM_APP + 1;

class Win32LayeredWindow;

// Owned by the window (freed at WM_NCDESTROY), so that it outlives the owner
// object while a handler of its own is running.
struct WindowState {
  Win32LayeredWindow* owner = nullptr;
  LayeredWindow::MouseHandler mouse;
  LayeredWindow::KeyHandler key;
  LayeredWindow::CloseHandler close;
  LayeredWindow::ActivationHandler activation;
  win32::LayeredSurface surface;
  bool pushPending = false;  // the surface changed while nobody could see it
  bool leftDown = false;
  bool trackingLeave = false;
  bool movePending = false;
  bool systemMoving = false;
  bool minimised = false;
  // Handlers and system moves running now; the owner may drop the window from
  // one of them, which then destroys it once they are done.
  int busy = 0;
  bool dropped = false;
};

WindowState* StateOf(HWND hwnd) {
  return reinterpret_cast<WindowState*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// False when the window is gone.
bool Idle(HWND hwnd, WindowState* s) {
  if (--s->busy > 0 || !s->dropped) return true;
  ::DestroyWindow(hwnd);
  return false;
}

// Through a copy: a handler may replace itself or drop the window.
template <typename Handler, typename... Args>
bool Call(HWND hwnd, WindowState* s, const Handler& handler, const Args&... args) {
  Handler copy = handler;
  if (!copy) return true;
  ++s->busy;
  copy(args...);
  return Idle(hwnd, s);
}

bool Deliver(HWND hwnd, WindowState* s, MouseEventKind kind, WPARAM w, LPARAM l) {
  s->leftDown = (w & MK_LBUTTON) != 0;
  MouseEvent event;
  event.kind = kind;
  // Signed: with the capture, the pointer may be left of or above the window.
  event.x = GET_X_LPARAM(l);
  event.y = GET_Y_LPARAM(l);
  event.leftDown = s->leftDown;
  return Call(hwnd, s, s->mouse, event);
}

// The wheel's position comes in screen coordinates.
bool DeliverWheel(HWND hwnd, WindowState* s, WPARAM w, LPARAM l) {
  POINT point{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  ::ScreenToClient(hwnd, &point);
  MouseEvent event;
  event.kind = MouseEventKind::Wheel;
  event.x = point.x;
  event.y = point.y;
  event.leftDown = (GET_KEYSTATE_WPARAM(w) & MK_LBUTTON) != 0;
  event.wheelDelta = GET_WHEEL_DELTA_WPARAM(w);
  return Call(hwnd, s, s->mouse, event);
}

bool DeliverKey(HWND hwnd, WindowState* s, KeyEventKind kind, WPARAM w, LPARAM l) {
  KeyEvent event;
  event.kind = kind;
  event.nativeKey = static_cast<uint64_t>(w);
  event.nativeModifiers = static_cast<uint64_t>(static_cast<uint32_t>(l));
  return Call(hwnd, s, s->key, event);
}

void TrackLeave(HWND hwnd, WindowState* s) {
  if (s->trackingLeave) return;
  TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
  s->trackingLeave = ::TrackMouseEvent(&track) != FALSE;
}

// The system's own move loop, which follows the pointer until the button
// comes up and keeps the mouse messages to itself meanwhile.
void RunSystemMove(HWND hwnd, WindowState* s) {
  if (!s->movePending || !s->leftDown) return;
  s->movePending = false;
  ++s->busy;
  s->systemMoving = true;
  ::ReleaseCapture();
  ::SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
  s->systemMoving = false;
  s->leftDown = false;
  s->trackingLeave = false;
  Idle(hwnd, s);
}

LRESULT CALLBACK LayeredProc(HWND hwnd, UINT message, WPARAM w, LPARAM l);

// The name is valid only while the names are listed.
BOOL CALLBACK LoadFirstIcon(HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR icon) {
  *reinterpret_cast<HICON*>(icon) = ::LoadIconW(module, name);
  return FALSE;
}

// The program's first icon, as Explorer shows the file; the system's
// application icon when it has none.
HICON ProgramIcon(HINSTANCE instance) {
  HICON icon = nullptr;
  ::EnumResourceNamesW(instance, RT_GROUP_ICON, LoadFirstIcon, reinterpret_cast<LONG_PTR>(&icon));
  return icon ? icon : ::LoadIconW(nullptr, IDI_APPLICATION);
}

bool EnsureClass(HINSTANCE instance) {
  static std::once_flag once;
  static bool registered = false;
  std::call_once(once, [instance] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = LayeredProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = ProgramIcon(instance);
    wc.lpszClassName = kClassName;
    registered = ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    if (!registered)
      std::fprintf(stderr, "layered window: cannot register its class (error %lu)\n", ::GetLastError());
  });
  return registered;
}

RECT WorkArea() {
  RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

class Win32LayeredWindow final : public LayeredWindow {
 public:
  bool Create(const std::string& title, int width, int height) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    if (!EnsureClass(instance)) return false;
    auto* state = new WindowState;
    state->owner = this;
    const RECT area = WorkArea();
    const int x = area.left + (area.right - area.left - width) / 2;
    const int y = area.top + (area.bottom - area.top - height) / 2;
    // The minimise box and system menu let the taskbar minimise, restore and
    // close it; a popup has neither frame nor caption to draw them.
    hwnd_ = ::CreateWindowExW(WS_EX_LAYERED, kClassName, win32::WideText(title).c_str(),
                              WS_POPUP | WS_MINIMIZEBOX | WS_SYSMENU, x, y, width, height, nullptr, nullptr,
                              instance, state);
    if (!hwnd_) {
      std::fprintf(stderr, "layered window: CreateWindowExW failed (error %lu)\n", ::GetLastError());
      delete state;
      return false;
    }
    state_ = state;
    return true;
  }

  ~Win32LayeredWindow() override {
    if (!hwnd_) return;
    state_->owner = nullptr;
    state_->mouse = nullptr;
    state_->close = nullptr;
    state_->activation = nullptr;
    if (state_->busy > 0) {
      // A handler of the window is running: the window goes when it returns.
      state_->dropped = true;
      ::ShowWindow(hwnd_, SW_HIDE);
    } else {
      ::DestroyWindow(hwnd_);
    }
  }

  // Other code destroyed the window: nothing is left to drive.
  void Detach() {
    hwnd_ = nullptr;
    state_ = nullptr;
  }

  void SetMouseHandler(MouseHandler handler) override {
    if (state_) state_->mouse = std::move(handler);
  }
  void SetKeyHandler(KeyHandler handler) override {
    if (state_) state_->key = std::move(handler);
  }
  void SetCloseHandler(CloseHandler handler) override {
    if (state_) state_->close = std::move(handler);
  }
  void SetActivationHandler(ActivationHandler handler) override {
    if (state_) state_->activation = std::move(handler);
  }
  void SetTitle(const std::string& title) override {
    if (hwnd_) ::SetWindowTextW(hwnd_, win32::WideText(title).c_str());
  }

  void Update(const Canvas& picture) override {
    if (!hwnd_ || !state_->surface.Take(picture)) return;
    if (::IsWindowVisible(hwnd_) && !::IsIconic(hwnd_)) {
      state_->pushPending = !state_->surface.PushTo(hwnd_);
      return;
    }
    // Nobody sees it: the size now, the pixels when shown.
    state_->pushPending = true;
    if (!::IsIconic(hwnd_)) {
      ::SetWindowPos(hwnd_, nullptr, 0, 0, picture.Width(), picture.Height(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }

  void SetVisible(bool visible) override {
    if (!hwnd_) return;
    if (visible && state_->pushPending && !::IsIconic(hwnd_)) {
      state_->pushPending = !state_->surface.PushTo(hwnd_);
    }
    ::ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE);
  }

  bool IsVisible() const override { return hwnd_ && ::IsWindowVisible(hwnd_); }

  void BringToFront() override {
    if (!hwnd_) return;
    if (::IsIconic(hwnd_)) ::ShowWindow(hwnd_, SW_RESTORE);
    ::SetForegroundWindow(hwnd_);
  }

  void Minimise() override {
    if (hwnd_) ::ShowWindow(hwnd_, SW_MINIMIZE);
  }

  void StartDrag() override {
    if (!hwnd_ || !state_->leftDown || state_->movePending) return;
    state_->movePending = ::PostMessageW(hwnd_, kStartMove, 0, 0) != FALSE;
  }

  Rect Frame() const override {
    RECT r{};
    if (!hwnd_ || !::GetWindowRect(hwnd_, &r)) return {};
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
  }

 private:
  HWND hwnd_ = nullptr;
  WindowState* state_ = nullptr;
};

LRESULT CALLBACK LayeredProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
  }
  WindowState* s = StateOf(hwnd);
  if (!s) return ::DefWindowProcW(hwnd, message, w, l);
  switch (message) {
    case WM_MOUSEMOVE:
      if (s->systemMoving) return 0;
      TrackLeave(hwnd, s);
      Deliver(hwnd, s, MouseEventKind::Move, w, l);
      return 0;
    case WM_LBUTTONDOWN:
      if (s->systemMoving) return 0;
      // Held until the release, so that a release outside still arrives.
      ::SetCapture(hwnd);
      Deliver(hwnd, s, MouseEventKind::Press, w, l);
      return 0;
    case WM_LBUTTONUP:
      if (s->systemMoving) return 0;
      s->movePending = false;
      if (::GetCapture() == hwnd) ::ReleaseCapture();
      Deliver(hwnd, s, MouseEventKind::Release, w, l);
      return 0;
    case WM_MOUSEWHEEL:
      DeliverWheel(hwnd, s, w, l);
      return 0;
    case WM_KEYDOWN:
      DeliverKey(hwnd, s, KeyEventKind::Press, w, l);
      return 0;
    case WM_KEYUP:
      DeliverKey(hwnd, s, KeyEventKind::Release, w, l);
      return 0;
    case WM_CHAR:
      DeliverKey(hwnd, s, KeyEventKind::Character, w, l);
      return 0;
    case WM_MOUSELEAVE: {
      s->trackingLeave = false;
      if (s->systemMoving) return 0;
      MouseEvent event;
      event.kind = MouseEventKind::Leave;
      event.leftDown = s->leftDown;
      Call(hwnd, s, s->mouse, event);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // The leave tracking may end with the capture (Wine ends it): armed
      // again at the next move.
      s->trackingLeave = false;
      break;
    case kStartMove:
      RunSystemMove(hwnd, s);
      return 0;
    case WM_CLOSE:
      // The owner decides; DefWindowProcW would destroy the window.
      Call(hwnd, s, s->close);
      return 0;
    case WM_ACTIVATEAPP:
      Call(hwnd, s, s->activation, w != FALSE);
      return 0;
    case WM_SIZE:
      if (w == SIZE_MINIMIZED) {
        s->minimised = true;
      } else if (s->minimised) {
        // Back from the taskbar: the owner hears it as activation, as on the
        // other screens.
        s->minimised = false;
        if (s->pushPending) s->pushPending = !s->surface.PushTo(hwnd);
        Call(hwnd, s, s->activation, true);
      }
      return 0;
    case WM_NCDESTROY:
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      if (s->owner) s->owner->Detach();
      delete s;
      break;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, message, w, l);
}

}  // namespace

std::unique_ptr<LayeredWindow> CreateLayeredWindow(const std::string& title, int width, int height) {
  if (!ScreenOpen()) {
    std::fprintf(stderr, "window %s: no screen to show it on\n", text::AnsiToUtf8(title).c_str());
    return nullptr;
  }
  auto window = std::make_unique<Win32LayeredWindow>();
  if (!window->Create(title, width, height)) return nullptr;
  return window;
}

}  // namespace platform
