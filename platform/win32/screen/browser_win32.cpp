// The embedded page on the system's web browser control. The main window is
// a layered window, which shows no child windows: a child page lives in a
// top-level window of its own, off the screen and fully transparent, and its
// owner draws the control's view into its picture.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/browser.h"
#include "platform/screen.h"
#include "platform/win32/screen/browser_events_win32.h"
#include "platform/win32/screen/browser_host_win32.h"
#include "platform/win32/screen/screen_win32.h"

namespace platform {
namespace {

using win32::BrowserEvents;

// {25336920-03F9-11CF-8FD0-00AA00686F13}; not in every import library.
const CLSID kHtmlDocument = {0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};

constexpr UINT_PTR kLookAgainTimer = 1;
constexpr UINT kLookAgainMs = 250;
// At most this many messages of one window per look, so that a window that
// keeps posting to itself cannot hold the wait.
constexpr int kMessagesPerLook = 200;

// The control creates itself even where its HTML engine cannot run (Wine
// without its Gecko engine), and would then fail page by page: the document
// engine tells. Asked once per process.
HRESULT HtmlEngineState() {
  static const HRESULT state = [] {
    IUnknown* document = nullptr;
    HRESULT result = ::CoCreateInstance(kHtmlDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                        reinterpret_cast<void**>(&document));
    if (SUCCEEDED(result)) document->Release();
    return result;
  }();
  return state;
}

// Windows of classes the program did not register (the engine's, COM's,
// the system's) belong to the page's work; the program's own wait.
bool EngineWindow(HWND window) {
  return reinterpret_cast<HMODULE>(::GetClassLongPtrW(window, GCLP_HMODULE)) != ::GetModuleHandleW(nullptr);
}

BOOL CALLBACK AddWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

BOOL CALLBACK AddEngineWindow(HWND window, LPARAM list) {
  if (EngineWindow(window)) {
    AddWindow(window, list);
    ::EnumChildWindows(window, AddWindow, list);
  }
  return TRUE;
}

std::vector<HWND> BrowserWindows(HWND wrapper) {
  std::vector<HWND> windows{wrapper};
  const auto list = reinterpret_cast<LPARAM>(&windows);
  ::EnumChildWindows(wrapper, AddWindow, list);
  const DWORD thread = ::GetCurrentThreadId();
  ::EnumThreadWindows(thread, AddEngineWindow, list);
  for (HWND window = nullptr; (window = ::FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr));) {
    if (::GetWindowThreadProcessId(window, nullptr) == thread) AddEngineWindow(window, list);
  }
  return windows;
}

void ServeBrowserMessages(HWND wrapper) {
  for (HWND window : BrowserWindows(wrapper)) {
    MSG msg;
    for (int n = 0; n < kMessagesPerLook && ::PeekMessageW(&msg, window, 0, 0, PM_REMOVE); ++n) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
}

BOOL CALLBACK FindServer(HWND window, LPARAM found) {
  wchar_t name[32];
  if (::GetClassNameW(window, name, 32) && std::wcscmp(name, L"Internet Explorer_Server") == 0) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

class Win32Browser final : public Browser {
 public:
  explicit Win32Browser(BrowserPlacement placement)
      : placement_(placement),
        events_({[this] { MarkComplete(); },
                 [this] {
                   viewTells_ = true;
                   ViewChanged();
                 }}) {}

  ~Win32Browser() override {
    if (wrapper_ && ::IsWindow(wrapper_)) ::KillTimer(wrapper_, kLookAgainTimer);
    events_.Disconnect();
    if (wrapper_ && ::IsWindow(wrapper_)) ::DestroyWindow(wrapper_);
    if (oleStarted_) ::OleUninitialize();
  }

  // One log line when it fails.
  bool Create(const Rect& area) {
    HRESULT result = ::OleInitialize(nullptr);
    if (FAILED(result)) {
      std::fprintf(stderr, "browser: OLE does not start on this thread (0x%08lx); no web page\n",
                   static_cast<unsigned long>(result));
      return false;
    }
    oleStarted_ = true;
    if (FAILED(result = HtmlEngineState())) {
      std::fprintf(stderr, "browser: no HTML engine here (0x%08lx); no web page\n",
                   static_cast<unsigned long>(result));
      return false;
    }
    if (!win32::RegisterBrowserClasses()) return false;
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // Owned by no one: an owner would drag it along and show it with itself.
    DWORD extended = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    if (placement_ == BrowserPlacement::Child) extended |= WS_EX_LAYERED | WS_EX_TRANSPARENT;
    wrapper_ = ::CreateWindowExW(extended, win32::kBrowserWrapperClass, L"", WS_POPUP | WS_CLIPCHILDREN, 0, 0,
                                 0, 0, nullptr, nullptr, instance, nullptr);
    if (!wrapper_) {
      std::fprintf(stderr, "browser: cannot create its window (error %lu); no web page\n", ::GetLastError());
      return false;
    }
    ::SetWindowLongPtrW(wrapper_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (placement_ == BrowserPlacement::Child) ::SetLayeredWindowAttributes(wrapper_, 0, 0, LWA_ALPHA);
    // The object window's creation embeds the control, and says so when it cannot.
    object_ = ::CreateWindowExW(
        0, win32::kBrowserObjectClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, wrapper_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(win32::kBrowserObjectId)), instance, nullptr);
    if (!object_) return false;
    events_.Connect(win32::EmbeddedObject(object_));
    // Some controls take the view's advice and never give word (Wine's):
    // until word comes, the owner is asked to look again now and then.
    ::SetTimer(wrapper_, kLookAgainTimer, kLookAgainMs, &Win32Browser::LookAgain);
    SetArea(area);
    // A child draws while its owner hides it, so that its page is there the moment it is shown.
    if (placement_ == BrowserPlacement::Child) ::ShowWindow(wrapper_, SW_SHOWNOACTIVATE);
    return true;
  }

  void Navigate(const std::string& url) override {
    complete_ = false;
    IWebBrowser2* web = WebBrowser();
    if (!web) return;
    BSTR address = ::SysAllocString(win32::WideText(url).c_str());
    VARIANT none;
    ::VariantInit(&none);
    web->Navigate(address, &none, &none, &none, &none);
    ::SysFreeString(address);
    web->Release();
  }

  bool WaitForComplete(uint32_t timeoutMs) override {
    const ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;) {
      if (!Alive()) return false;
      ServeBrowserMessages(wrapper_);
      const ULONGLONG now = ::GetTickCount64();
      if (now >= end) break;
      ::Sleep(static_cast<DWORD>(std::min<ULONGLONG>(end - now, 10)));
    }
    if (Alive() && ReadyState() == READYSTATE_COMPLETE) MarkComplete();
    return complete_;
  }

  bool PageComplete() const override { return complete_; }

  void SetVisible(bool visible) override {
    visible_ = visible;
    if (placement_ == BrowserPlacement::TopLevel && Alive())
      ::ShowWindow(wrapper_, visible ? SW_SHOWNOACTIVATE : SW_HIDE);
  }
  bool IsVisible() const override { return visible_; }
  Rect Area() const override { return area_; }

  void SetArea(const Rect& area) override {
    area_ = area;
    if (!Alive()) return;
    const int width = std::max(1, area.width), height = std::max(1, area.height);
    int x = area.x, y = area.y;
    if (placement_ == BrowserPlacement::Child) {
      // Left of every screen: nothing of it can show, whatever the desktop
      // does with a transparent window.
      x = ::GetSystemMetrics(SM_XVIRTUALSCREEN) - width - 100;
      y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    }
    ::SetWindowPos(wrapper_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    fresh_ = true;
  }

  void SetFrameHandler(FrameHandler handler) override { frameHandler_ = std::move(handler); }

  bool DrawInto(Canvas& canvas) override {
    if (!drawn_ || area_.width <= 0 || area_.height <= 0 || !Alive()) return false;
    // The window is recomposed more often than the page changes (the
    // spinner): a frame is taken only once.
    if (fresh_ || frame_.empty()) {
      if (!TakeFrame()) return false;
      fresh_ = false;
    }
    uint32_t* target = win32::MutablePixelsOf(canvas);
    if (!target) return false;
    const int left = std::max(0, area_.x), right = std::min(canvas.Width(), area_.x + area_.width);
    const int top = std::max(0, area_.y), bottom = std::min(canvas.Height(), area_.y + area_.height);
    for (int y = top; y < bottom && left < right; ++y) {
      const uint32_t* row = frame_.data() + static_cast<size_t>(y - area_.y) * area_.width + (left - area_.x);
      std::copy(row, row + (right - left), target + static_cast<size_t>(y) * canvas.Width() + left);
    }
    return true;
  }

  void SendMouse(const MouseEvent& event) override {
    HWND server = nullptr;
    if (!Alive()) return;
    ::EnumChildWindows(object_, FindServer, reinterpret_cast<LPARAM>(&server));
    if (!server) return;
    POINT point{event.x - area_.x, event.y - area_.y};
    ::MapWindowPoints(object_, server, &point, 1);
    const LPARAM where = MAKELPARAM(point.x, point.y);
    switch (event.kind) {
      case MouseEventKind::Move:
        ::SendMessageW(server, WM_MOUSEMOVE, event.leftDown ? MK_LBUTTON : 0, where);
        return;
      case MouseEventKind::Press:
        ::SendMessageW(server, WM_LBUTTONDOWN, MK_LBUTTON, where);
        return;
      case MouseEventKind::Release:
        ::SendMessageW(server, WM_LBUTTONUP, 0, where);
        return;
      case MouseEventKind::Leave:
        ::SendMessageW(server, WM_MOUSELEAVE, 0, 0);
        return;
      case MouseEventKind::Wheel: {
        // The wheel's position is on the screen.
        POINT screen{event.x - area_.x, event.y - area_.y};
        ::ClientToScreen(object_, &screen);
        ::SendMessageW(server, WM_MOUSEWHEEL,
                       MAKEWPARAM(event.leftDown ? MK_LBUTTON : 0, static_cast<WORD>(event.wheelDelta)),
                       MAKELPARAM(screen.x, screen.y));
        return;
      }
    }
  }

  void SendKey(const KeyEvent& event) override {
    HWND server = nullptr;
    if (!Alive()) return;
    ::EnumChildWindows(object_, FindServer, reinterpret_cast<LPARAM>(&server));
    if (!server) return;
    const UINT message = event.kind == KeyEventKind::Press     ? WM_KEYDOWN
                         : event.kind == KeyEventKind::Release ? WM_KEYUP
                                                               : WM_CHAR;
    ::SendMessageW(server, message, static_cast<WPARAM>(event.nativeKey),
                   static_cast<LPARAM>(event.nativeModifiers));
  }

 private:
  static void CALLBACK LookAgain(HWND wrapper, UINT, UINT_PTR, DWORD) {
    auto* self = reinterpret_cast<Win32Browser*>(::GetWindowLongPtrW(wrapper, GWLP_USERDATA));
    if (self && self->visible_ && !self->viewTells_) self->ViewChanged();
  }

  // The wrapper goes away by itself on WM_CLOSE.
  bool Alive() const { return wrapper_ && ::IsWindow(wrapper_) && object_ && ::IsWindow(object_); }

  // Counted: the caller releases it.
  IWebBrowser2* WebBrowser() const {
    IOleObject* object = Alive() ? win32::EmbeddedObject(object_) : nullptr;
    IWebBrowser2* web = nullptr;
    if (object) object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&web));
    return web;
  }

  READYSTATE ReadyState() const {
    READYSTATE state = READYSTATE_UNINITIALIZED;
    if (IWebBrowser2* web = WebBrowser()) {
      if (FAILED(web->get_ReadyState(&state))) state = READYSTATE_UNINITIALIZED;
      web->Release();
    }
    return state;
  }

  void MarkComplete() {
    const bool first = !complete_;
    complete_ = true;
    loaded_ = true;
    if (first) ViewChanged();
  }

  void ViewChanged() {
    if (!loaded_) return;
    drawn_ = true;
    fresh_ = true;
    if (frameHandler_) frameHandler_();
  }

  // The control's view in a 32-bit DIB, made opaque.
  bool TakeFrame() {
    const int width = area_.width, height = area_.height;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = ::CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = dc ? ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!bitmap) {
      if (dc) ::DeleteDC(dc);
      std::fprintf(stderr, "browser: cannot make a %d x %d frame\n", width, height);
      return false;
    }
    HGDIOBJ previous = ::SelectObject(dc, bitmap);
    const size_t count = static_cast<size_t>(width) * height;
    std::fill_n(static_cast<uint32_t*>(bits), count, 0xFFFFFFFFu);
    bool drawn = false;
    // The document draws itself; the control's own view only passes that on
    // where it is implemented at all.
    IUnknown* source = nullptr;
    if (IWebBrowser2* web = WebBrowser()) {
      IDispatch* document = nullptr;
      if (SUCCEEDED(web->get_Document(&document)) && document) source = document;
      web->Release();
    }
    if (!source) {
      IOleObject* object = win32::EmbeddedObject(object_);
      if (object) object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&source));
    }
    IViewObject* view = nullptr;
    if (source && SUCCEEDED(source->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)))) {
      RECTL bounds{0, 0, width, height};
      drawn = SUCCEEDED(
          view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0));
      view->Release();
    }
    if (source) source->Release();
    if (!drawn) {
      HWND server = nullptr;
      ::EnumChildWindows(object_, FindServer, reinterpret_cast<LPARAM>(&server));
      drawn = server && ::PrintWindow(server, dc, PW_CLIENTONLY);
    }
    ::GdiFlush();
    if (drawn) {
      const auto* pixels = static_cast<const uint32_t*>(bits);
      frame_.resize(count);
      for (size_t i = 0; i < count; ++i) frame_[i] = pixels[i] | 0xFF000000u;
    }
    ::SelectObject(dc, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return drawn;
  }

  BrowserPlacement placement_;
  BrowserEvents events_;
  bool oleStarted_ = false;
  HWND wrapper_ = nullptr;
  HWND object_ = nullptr;
  Rect area_;
  bool complete_ = false;
  bool loaded_ = false;  // a page has completed once
  bool drawn_ = false;   // and the view has a frame since
  bool visible_ = false;
  bool fresh_ = false;      // changed since the last frame taken
  bool viewTells_ = false;  // the view has given word of a change
  std::vector<uint32_t> frame_;
  FrameHandler frameHandler_;
};

}  // namespace

std::unique_ptr<Browser> CreateBrowser(const Rect& area, BrowserPlacement placement) {
  if (!ScreenOpen()) {
    std::fprintf(stderr, "browser: no screen; no web page\n");
    return nullptr;
  }
  if (area.width <= 0 || area.height <= 0) {
    std::fprintf(stderr, "browser: empty area %d x %d; no web page\n", area.width, area.height);
    return nullptr;
  }
  auto browser = std::make_unique<Win32Browser>(placement);
  if (!browser->Create(area)) return nullptr;
  return browser;
}

}  // namespace platform
