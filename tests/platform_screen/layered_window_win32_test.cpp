// The layered window on the system's own windows: the messages a player's
// mouse and the taskbar send reach its owner, and its size follows the
// canvas. Wine's null driver keeps windows, the cursor and the system's move
// loop without drawing anything; the pixels are checked on a real display
// (real_display_win32_test.cpp).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/layered_window.h"
#include "platform/message_loop.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "tests/platform_screen/screen_test_support.h"

namespace {

using platform::MouseEvent;
using platform::MouseEventKind;

constexpr UINT kActivateApp = 0x001C;  // WM_ACTIVATEAPP (the prelude drops the macro)
constexpr UINT kClose = 0x0010;        // WM_CLOSE

using Seen = screen_test::SeenMouse;

struct TitleSearch {
  std::wstring title;
  HWND found = nullptr;
};

BOOL CALLBACK MatchTitle(HWND hwnd, LPARAM l) {
  auto* search = reinterpret_cast<TitleSearch*>(l);
  wchar_t text[256] = {};
  ::GetWindowTextW(hwnd, text, 256);
  if (search->title != text) return TRUE;
  search->found = hwnd;
  return FALSE;
}

// The thread's window with this title: the layered window is found as the
// player's tools find it.
HWND ThreadWindow(const std::wstring& title) {
  TitleSearch search{title};
  ::EnumThreadWindows(::GetCurrentThreadId(), MatchTitle, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// Timers of the thread without a window: the system's modal loops (its move
// loop) dispatch them too. One at a time.
std::function<void()>* g_tick = nullptr;
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_tick) (*g_tick)();
}
class TickWhileWaiting {
 public:
  explicit TickWhileWaiting(std::function<void()> tick) : tick_(std::move(tick)) {
    g_tick = &tick_;
    id_ = ::SetTimer(nullptr, 0, 20, Tick);
  }
  ~TickWhileWaiting() {
    ::KillTimer(nullptr, id_);
    g_tick = nullptr;
  }

 private:
  std::function<void()> tick_;
  UINT_PTR id_ = 0;
};

// A layered window ("登陆" as its title) and what its owner heard.
class LayeredWindowWin32 : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::OpenScreen());
    window_ = platform::CreateLayeredWindow("\xb5\xc7\xc2\xbd", 100, 50);
    ASSERT_NE(window_, nullptr);
    hwnd_ = ThreadWindow(L"\x767b\x9646");
    ASSERT_NE(hwnd_, nullptr);
    window_->SetMouseHandler([this](const MouseEvent& e) {
      seen_.push_back({e.kind, e.x, e.y, e.leftDown});
    });
  }
  void TearDown() override {
    window_.reset();
    platform::PumpMessagesUntil([] { return false; }, 0);
  }

  void Send(UINT message, WPARAM w, int x, int y) { ::SendMessageW(hwnd_, message, w, At(x, y)); }
  void Show(int width, int height) {
    auto canvas = platform::CreateCanvas(width, height);
    canvas->Clear(0xFF336699);
    window_->Update(*canvas);
    window_->SetVisible(true);
  }
  // Puts the pointer at a point of the window.
  void PointAt(int x, int y) {
    platform::Rect f = window_->Frame();
    ::SetCursorPos(f.x + x, f.y + y);
  }

  std::unique_ptr<platform::LayeredWindow> window_;
  HWND hwnd_ = nullptr;
  std::vector<Seen> seen_;
};

TEST_F(LayeredWindowWin32, ItsSizeFollowsTheCanvasFromItsCentredCorner) {
  RECT work{};
  ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  const platform::Rect start = window_->Frame();
  EXPECT_EQ(start.x, work.left + (work.right - work.left - 100) / 2);
  EXPECT_EQ(start.y, work.top + (work.bottom - work.top - 50) / 2);
  EXPECT_FALSE(window_->IsVisible());
  struct Row {
    bool visible;
    int width, height;
  } rows[] = {{false, 120, 80}, {true, 140, 90}, {true, 60, 30}, {false, 200, 100}};
  for (const Row& r : rows) {
    window_->SetVisible(r.visible);
    auto canvas = platform::CreateCanvas(r.width, r.height);
    window_->Update(*canvas);
    platform::Rect f = window_->Frame();
    EXPECT_EQ(f.x, start.x) << r.width;
    EXPECT_EQ(f.y, start.y) << r.width;
    EXPECT_EQ(f.width, r.width);
    EXPECT_EQ(f.height, r.height);
    EXPECT_EQ(window_->IsVisible(), r.visible);
    EXPECT_EQ(::IsWindowVisible(hwnd_) != FALSE, r.visible);
  }
  window_->SetTitle("\xd0\xc2");  // "新"
  EXPECT_EQ(ThreadWindow(L"\x65b0"), hwnd_);
}

// The downloader program finds the launcher by its title, which the composed
// window carries too: a lookup finds the launcher's message window only.
TEST_F(LayeredWindowWin32, ALookupByTitleSkipsTheComposedWindow) {
  Show(100, 50);
  EXPECT_EQ(platform::FindWindow(nullptr, "\xb5\xc7\xc2\xbd"), 0u);
  const platform::WindowHandle peer =
      platform::CreateWindow("LookupPeerTest", "\xb5\xc7\xc2\xbd",
                             [](platform::WindowHandle, uint32_t, platform::WParam, platform::LParam) {
                               return platform::LResult{0};
                             });
  ASSERT_NE(peer, 0u);
  EXPECT_EQ(platform::FindWindow(nullptr, "\xb5\xc7\xc2\xbd"), peer);
  platform::DestroyWindow(peer);
}

TEST_F(LayeredWindowWin32, MouseMessagesReachTheOwnerInPictureCoordinates) {
  Show(100, 50);
  struct Row {
    UINT message;
    WPARAM buttons;
    int x, y;
    bool captured;  // afterwards: a release outside the window still arrives
  } rows[] = {
      {WM_MOUSEMOVE, 0, 5, 6, false},
      {WM_LBUTTONDOWN, MK_LBUTTON, 7, 8, true},
      {WM_MOUSEMOVE, MK_LBUTTON, -3, -4, true},
      {WM_LBUTTONUP, 0, 150, 70, false},
      {WM_RBUTTONDOWN, MK_RBUTTON, 13, 14, false},
      {WM_RBUTTONUP, 0, 13, 14, false},
  };
  for (const Row& r : rows) {
    Send(r.message, r.buttons, r.x, r.y);
    EXPECT_EQ(::GetCapture() == hwnd_, r.captured) << r.message;
  }
  std::vector<Seen> expected = {{MouseEventKind::Move, 5, 6, false},
                                {MouseEventKind::Press, 7, 8, true},
                                {MouseEventKind::Move, -3, -4, true},
                                {MouseEventKind::Release, 150, 70, false}};
  EXPECT_EQ(seen_, expected);

  // The pointer over the window, then away from it: the system tells it left.
  seen_.clear();
  PointAt(20, 20);
  EXPECT_TRUE(platform::PumpMessagesUntil([&] { return !seen_.empty(); }, 5000));
  platform::Rect f = window_->Frame();
  ::SetCursorPos(f.x + f.width + 50, f.y + f.height + 50);
  EXPECT_TRUE(platform::PumpMessagesUntil(
      [&] { return !seen_.empty() && seen_.back().kind == MouseEventKind::Leave; }, 5000))
      << testing::PrintToString(seen_);
  ASSERT_FALSE(seen_.empty());
  EXPECT_EQ(seen_.front(), (Seen{MouseEventKind::Move, 20, 20, false}));
}

// The wheel's screen position comes back in picture coordinates; the keys
// keep their messages' values for the page.
TEST_F(LayeredWindowWin32, TheWheelAndTheKeysReachTheOwner) {
  Show(100, 50);
  int delta = 0;
  window_->SetMouseHandler([&](const MouseEvent& e) {
    seen_.push_back({e.kind, e.x, e.y, e.leftDown});
    delta = e.wheelDelta;
  });
  std::vector<platform::KeyEvent> keys;
  window_->SetKeyHandler([&](const platform::KeyEvent& e) { keys.push_back(e); });
  const platform::Rect f = window_->Frame();
  ::SendMessageW(hwnd_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)),
                 MAKELPARAM(f.x + 15, f.y + 16));
  ::SendMessageW(hwnd_, WM_KEYDOWN, 'A', 0x001E0001);
  ::SendMessageW(hwnd_, WM_CHAR, 'a', 0x001E0001);
  ::SendMessageW(hwnd_, WM_KEYUP, 'A', 0xC01E0001);

  EXPECT_EQ(seen_, (std::vector<Seen>{{MouseEventKind::Wheel, 15, 16, false}}));
  EXPECT_EQ(delta, -240);
  ASSERT_EQ(keys.size(), 3u);
  const struct {
    platform::KeyEventKind kind;
    uint64_t key, modifiers;
  } expected[] = {{platform::KeyEventKind::Press, 'A', 0x001E0001},
                  {platform::KeyEventKind::Character, 'a', 0x001E0001},
                  {platform::KeyEventKind::Release, 'A', 0xC01E0001}};
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].kind, expected[i].kind) << i;
    EXPECT_EQ(keys[i].nativeKey, expected[i].key) << i;
    EXPECT_EQ(keys[i].nativeModifiers, expected[i].modifiers) << i;
  }
}

TEST_F(LayeredWindowWin32, ADragIsTheSystemsMoveAndKeepsTheButtonToItself) {
  Show(100, 50);
  window_->SetMouseHandler([this](const MouseEvent& e) {
    seen_.push_back({e.kind, e.x, e.y, e.leftDown});
    if (e.kind == MouseEventKind::Press) window_->StartDrag();
  });
  const platform::Rect start = window_->Frame();
  PointAt(10, 10);
  platform::PumpMessagesUntil([] { return false; }, 0);
  seen_.clear();
  // The player moves the pointer by (30, 20) and lets go, while the system's
  // move loop runs.
  int ticks = 0;
  TickWhileWaiting player([&] {
    if (++ticks == 1) {
      ::SetCursorPos(start.x + 40, start.y + 30);
      ::PostMessageW(hwnd_, WM_MOUSEMOVE, MK_LBUTTON, At(40, 30));
    } else if (ticks == 2) {
      ::PostMessageW(hwnd_, WM_LBUTTONUP, 0, At(40, 30));
    }
  });
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 10, 10);
  EXPECT_TRUE(platform::PumpMessagesUntil([&] { return ticks >= 3; }, 5000));
  const platform::Rect moved = window_->Frame();
  EXPECT_EQ(moved.x - start.x, 30);
  EXPECT_EQ(moved.y - start.y, 20);
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_EQ(seen_, (std::vector<Seen>{{MouseEventKind::Press, 10, 10, true}}));
  // Afterwards the mouse is the owner's again.
  Send(WM_MOUSEMOVE, 0, 3, 4);
  EXPECT_EQ(seen_.back(), (Seen{MouseEventKind::Move, 3, 4, false}));
}

TEST_F(LayeredWindowWin32, CloseRequestsGoToTheOwnerAndTheWindowStays) {
  Show(100, 50);
  int requests = 0;
  window_->SetCloseHandler([&] { ++requests; });
  // The close message itself, and Alt+F4 or the taskbar's close.
  ::SendMessageW(hwnd_, kClose, 0, 0);
  ::SendMessageW(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(requests, 2);
  EXPECT_TRUE(::IsWindow(hwnd_));
  EXPECT_TRUE(window_->IsVisible());
}

TEST_F(LayeredWindowWin32, ActivationFollowsTheApplicationAndARestore) {
  Show(100, 50);
  platform::PumpMessagesUntil([] { return false; }, 0);
  std::vector<bool> activations;
  window_->SetActivationHandler([&](bool active) { activations.push_back(active); });
  ::SendMessageW(hwnd_, kActivateApp, FALSE, 0);
  ::SendMessageW(hwnd_, kActivateApp, TRUE, 0);
  EXPECT_EQ(activations, (std::vector<bool>{false, true}));

  activations.clear();
  window_->Minimise();
  EXPECT_TRUE(::IsIconic(hwnd_));
  window_->BringToFront();
  EXPECT_FALSE(::IsIconic(hwnd_));
  EXPECT_EQ(::GetForegroundWindow(), hwnd_);
  ASSERT_FALSE(activations.empty());
  EXPECT_TRUE(activations.back());
  // The picture comes back at its size.
  EXPECT_EQ(window_->Frame().width, 100);
}

TEST_F(LayeredWindowWin32, TheOwnerMayDropTheWindowFromItsOwnHandlers) {
  struct Row {
    const char* name;
    UINT message;
    WPARAM w;
  } rows[] = {{"mouse", WM_LBUTTONUP, 0}, {"close", kClose, 0}, {"activation", kActivateApp, TRUE}};
  for (const Row& r : rows) {
    window_ = platform::CreateLayeredWindow("drop", 40, 40);
    ASSERT_NE(window_, nullptr);
    HWND hwnd = ThreadWindow(L"drop");
    ASSERT_NE(hwnd, nullptr);
    window_->SetMouseHandler([this](const MouseEvent&) { window_.reset(); });
    window_->SetCloseHandler([this] { window_.reset(); });
    window_->SetActivationHandler([this](bool) { window_.reset(); });
    ::SendMessageW(hwnd, r.message, r.w, 0);
    EXPECT_EQ(window_, nullptr) << r.name;
    EXPECT_FALSE(::IsWindow(hwnd)) << r.name;
  }
}

TEST_F(LayeredWindowWin32, DroppedWhileTheSystemMovesItTheWindowGoesAfterTheMove) {
  Show(100, 50);
  window_->SetMouseHandler([this](const MouseEvent& e) {
    if (e.kind == MouseEventKind::Press) window_->StartDrag();
  });
  PointAt(10, 10);
  platform::PumpMessagesUntil([] { return false; }, 0);
  int ticks = 0;
  bool existedAfterTheDrop = false;
  TickWhileWaiting owner([&] {
    if (++ticks == 1) {
      window_.reset();
      existedAfterTheDrop = ::IsWindow(hwnd_);
      ::PostMessageW(hwnd_, WM_LBUTTONUP, 0, At(10, 10));
    }
  });
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 10, 10);
  EXPECT_TRUE(platform::PumpMessagesUntil([&] { return ticks >= 2; }, 5000));
  EXPECT_TRUE(existedAfterTheDrop) << "destroyed inside the system's move loop";
  EXPECT_FALSE(::IsWindow(hwnd_));
}

}  // namespace
