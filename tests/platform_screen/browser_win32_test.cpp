// The web page's host on the system's browser control: the container pieces
// the control talks to, the wrapper's sizing, the control embedded in a real
// window, and a clean refusal where the HTML engine cannot run (Wine without
// its Gecko engine).
#include <gtest/gtest.h>

#include <string>

#include "platform/browser.h"
#include "platform/screen.h"
#include "platform/win32/screen/browser_events_win32.h"
#include "platform/win32/screen/browser_host_win32.h"

namespace {

using platform::win32::BrowserSitePtr;
using platform::win32::ClientSiteOf;
using platform::win32::CreateBrowserSite;

constexpr UINT kClose = 0x0010;  // WM_CLOSE (the prelude drops the macro)

// {25336920-03F9-11CF-8FD0-00AA00686F13}
const CLSID kHtmlDocument = {0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};

// Creates a 10 x 10 STATIC window. Without a parent it is a popup; with one it is a visible child
// whose control id is id, so that the wrapper can tell its children apart.
HWND PlainWindow(HWND parent = nullptr, int id = 0) {
  return ::CreateWindowExW(0, L"STATIC", L"", parent ? WS_CHILD | WS_VISIBLE : WS_POPUP, 0, 0, 10, 10, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// Converts the window's screen rectangle into its parent's client coordinates, treating the RECT
// as two POINTs.
RECT WindowRectIn(HWND window, HWND parent) {
  RECT rect;
  ::GetWindowRect(window, &rect);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// OLE starts before each test and stops after it. If it cannot start, SetUp's ASSERT fails the
// test before its body runs.
class OleTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr))); }
  void TearDown() override { ::OleUninitialize(); }
};

using BrowserSiteWin32 = OleTest;

TEST_F(BrowserSiteWin32, TheClientSiteLeadsToTheInPlaceSiteAndTheUiHandlerOnly) {
  HWND window = PlainWindow();
  ASSERT_NE(window, nullptr);
  // Creating the site needs only the window the site stands for.
  BrowserSitePtr site = CreateBrowserSite(window);
  IOleClientSite* client = ClientSiteOf(*site);
  struct Case {
    const char* name;
    const IID& iid;
    bool answered;
  };
  const Case cases[] = {
      {"IUnknown", IID_IUnknown, true},
      {"IOleClientSite", IID_IOleClientSite, true},
      {"IOleInPlaceSite", IID_IOleInPlaceSite, true},
      {"IDocHostUIHandler", IID_IDocHostUIHandler, true},
      {"IOleInPlaceFrame", IID_IOleInPlaceFrame, false},
      {"IOleContainer", IID_IOleContainer, false},
      {"IDispatch", IID_IDispatch, false},
      {"IOleCommandTarget", IID_IOleCommandTarget, false},
  };
  for (const Case& c : cases) {
    // Preset to a non-null value, so a refusal has to clear it to null to pass the second check.
    void* answer = reinterpret_cast<void*>(1);
    HRESULT result = client->QueryInterface(c.iid, &answer);
    EXPECT_EQ(SUCCEEDED(result), c.answered) << c.name;
    EXPECT_EQ(answer != nullptr, c.answered) << c.name;
    // Each interface that was answered holds a reference, released here.
    if (answer) static_cast<IUnknown*>(answer)->Release();
  }
  // The in-place site's window and frame are the object window; there is no
  // document window.
  IOleInPlaceSite* inPlace = nullptr;
  ASSERT_EQ(client->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace)), S_OK);
  HWND answered = nullptr;
  EXPECT_EQ(inPlace->GetWindow(&answered), S_OK);
  EXPECT_EQ(answered, window);
  IOleInPlaceFrame* frame = nullptr;
  // Preset to a non-null value, so the check below proves the site wrote null.
  IOleInPlaceUIWindow* document = reinterpret_cast<IOleInPlaceUIWindow*>(1);
  RECT position, clip;
  OLEINPLACEFRAMEINFO info{};
  info.cb = sizeof info;
  ASSERT_EQ(inPlace->GetWindowContext(&frame, &document, &position, &clip, &info), S_OK);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(document, nullptr);
  EXPECT_EQ(info.hwndFrame, window);
  answered = nullptr;
  EXPECT_EQ(frame->GetWindow(&answered), S_OK);
  EXPECT_EQ(answered, window);
  // Back from the in-place site to the client site.
  IOleClientSite* again = nullptr;
  EXPECT_EQ(inPlace->QueryInterface(IID_IOleClientSite, reinterpret_cast<void**>(&again)), S_OK);
  // Asking the in-place site for the client site must give back the same pointer.
  EXPECT_EQ(again, client);
  frame->Release();
  inPlace->Release();
  if (again) again->Release();
  ::DestroyWindow(window);
}

TEST_F(BrowserSiteWin32, TheUiHandlerLeavesTheControlNoMenuBorderOrScrollBars) {
  HWND window = PlainWindow();
  BrowserSitePtr site = CreateBrowserSite(window);
  IDocHostUIHandler* handler = nullptr;
  ASSERT_EQ(ClientSiteOf(*site)->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(&handler)),
            S_OK);
  DOCHOSTUIINFO info{};
  info.cbSize = sizeof info;
  ASSERT_EQ(handler->GetHostInfo(&info), S_OK);
  // The flags ask the control for no 3D border and no scroll bars. Double-click behaviour is left
  // at the default.
  EXPECT_TRUE(info.dwFlags & DOCHOSTUIFLAG_NO3DBORDER);
  EXPECT_TRUE(info.dwFlags & DOCHOSTUIFLAG_SCROLL_NO);
  EXPECT_EQ(info.dwDoubleClick, static_cast<DWORD>(DOCHOSTUIDBLCLK_DEFAULT));
  // S_OK claims the menu as shown: the control then shows none.
  POINT at{5, 5};
  EXPECT_EQ(handler->ShowContextMenu(CONTEXT_MENU_DEFAULT, &at, nullptr, nullptr), S_OK);
  // S_OK claims the user interface: the control shows no toolbars of its own.
  EXPECT_EQ(handler->ShowUI(DOCHOSTUITYPE_BROWSE, nullptr, nullptr, nullptr, nullptr), S_OK);
  handler->Release();
  ::DestroyWindow(window);
}

// Only the child whose id is kBrowserObjectId follows the wrapper's size. The child with id 7
// keeps its 10-pixel width.
TEST(BrowserWrapperWin32, SizingTheWrapperSizesItsChild1000AndOnlyIt) {
  ASSERT_TRUE(platform::win32::RegisterBrowserClasses());
  HWND wrapper = ::CreateWindowExW(0, platform::win32::kBrowserWrapperClass, L"", WS_POPUP, 0, 0, 0, 0,
                                   nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(wrapper, nullptr);
  HWND page = PlainWindow(wrapper, platform::win32::kBrowserObjectId);
  HWND other = PlainWindow(wrapper, 7);
  // A borderless popup of 320 x 240 at (40, 30). The page's rectangle must equal the wrapper's
  // whole client area, whose width the test expects to be 320.
  ASSERT_TRUE(::SetWindowPos(wrapper, nullptr, 40, 30, 320, 240, SWP_NOZORDER | SWP_NOACTIVATE));
  RECT client;
  ::GetClientRect(wrapper, &client);
  RECT pageRect = WindowRectIn(page, wrapper);
  EXPECT_EQ(pageRect.left, 0);
  EXPECT_EQ(pageRect.top, 0);
  EXPECT_EQ(pageRect.right, client.right);
  EXPECT_EQ(pageRect.bottom, client.bottom);
  EXPECT_EQ(client.right, 320);
  RECT otherRect = WindowRectIn(other, wrapper);
  EXPECT_EQ(otherRect.right - otherRect.left, 10);
  // Closing destroys it, with its children.
  ::SendMessageW(wrapper, kClose, 0, 0);
  EXPECT_FALSE(::IsWindow(wrapper));
  EXPECT_FALSE(::IsWindow(page));
}

using BrowserObjectWin32 = OleTest;

// The control itself creates and embeds even where its HTML engine is
// missing: its size follows the object window's.
TEST_F(BrowserObjectWin32, TheEmbeddedControlTakesTheObjectWindowsSize) {
  ASSERT_TRUE(platform::win32::RegisterBrowserClasses());
  HWND wrapper = ::CreateWindowExW(0, platform::win32::kBrowserWrapperClass, L"", WS_POPUP, 0, 0, 0, 0,
                                   nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  // Creating the object window as the wrapper's child with the object id embeds the control in it.
  // If embedding fails, no window is returned.
  HWND object = ::CreateWindowExW(
      0, platform::win32::kBrowserObjectClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, wrapper,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(platform::win32::kBrowserObjectId)),
      ::GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(object, nullptr) << "the control did not embed";
  IOleObject* control = platform::win32::EmbeddedObject(object);
  ASSERT_NE(control, nullptr);
  ::SetWindowPos(wrapper, nullptr, 0, 0, 280, 150, SWP_NOZORDER | SWP_NOACTIVATE);
  IWebBrowser2* web = nullptr;
  ASSERT_EQ(control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&web)), S_OK);
  long width = 0, height = 0;
  EXPECT_EQ(web->get_Width(&width), S_OK);
  EXPECT_EQ(web->get_Height(&height), S_OK);
  EXPECT_EQ(width, 280);
  EXPECT_EQ(height, 150);
  web->Release();
  ::DestroyWindow(wrapper);
  // Destroying the wrapper destroys the object window too, and no embedded object is found for it
  // afterwards.
  EXPECT_EQ(platform::win32::EmbeddedObject(object), nullptr);
}

TEST(BrowserNewWindowWin32, OnlyWebAddressesGoToTheDesktopsBrowser) {
  struct Case {
    const wchar_t* url;
    bool opened;
  };
  // Only http and https addresses with a host are accepted, and the scheme's case does not matter.
  // An empty host, other schemes, bare paths and the empty string are refused.
  const Case cases[] = {
      {L"http://example.com/news", true},
      {L"HTTPS://example.com", true},
      {L"https:///path", false},
      {L"http://", false},
      {L"file:///C:/Windows/a.exe", false},
      {L"javascript:alert(1)", false},
      {L"mailto:a@example.com", false},
      {L"C:\\game\\setup.exe", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::win32::MayOpenInDesktopBrowser(c.url), c.opened) << c.url;
  }
}

TEST(BrowserWin32, WhereTheHtmlEngineCannotRunThereIsNoPageAndNothingLeftBehind) {
  // Probes the engine by creating an HTML document object directly. If that works, the test is
  // skipped, since the refusal can only be seen without the engine.
  ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
  IUnknown* document = nullptr;
  const HRESULT engine = ::CoCreateInstance(kHtmlDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                            reinterpret_cast<void**>(&document));
  if (document) document->Release();
  ::OleUninitialize();
  if (SUCCEEDED(engine)) GTEST_SKIP() << "the HTML engine runs here";
  ASSERT_TRUE(platform::OpenScreen());
  // Captures standard error around CreateBrowser, to check what it reports.
  testing::internal::CaptureStderr();
  std::unique_ptr<platform::Browser> browser = platform::CreateBrowser({10, 10, 200, 100});
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(browser, nullptr);
  EXPECT_EQ(said.rfind("browser: no HTML engine", 0), 0u) << said;
  // The first newline is the last character, so exactly one line was written.
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  // No wrapper window is left behind.
  EXPECT_EQ(::FindWindowExW(nullptr, nullptr, platform::win32::kBrowserWrapperClass, nullptr), nullptr);
}

}  // namespace
