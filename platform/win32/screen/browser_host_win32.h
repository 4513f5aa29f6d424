// The container of the system's web browser control: a wrapper window whose
// child 1000 embeds the control, and the site record the control talks to.
// Internal to the Windows screen and its tests.
#pragma once

#include <windows.h>
// after windows.h
#include <exdisp.h>
#include <mshtmhst.h>
#include <ole2.h>

#include <memory>

namespace platform::win32 {

inline constexpr wchar_t kBrowserWrapperClass[] = L"WrapperWindow";
inline constexpr wchar_t kBrowserObjectClass[] = L"BrowserObject";
inline constexpr int kBrowserObjectId = 1000;

// Registers both classes once per process; false (one log line) when it cannot.
// The wrapper gives its child 1000 its whole client area; a "BrowserObject"
// window embeds the control on creation (creation fails without it).
bool RegisterBrowserClasses();

// The control embedded in an object window; null when there is none. Not
// counted: valid while the window lives.
IOleObject* EmbeddedObject(HWND objectWindow);

// One site record per object window, answering for the client site, the
// in-place site and frame and the document host's UI handler.
struct BrowserSite;
struct BrowserSiteDeleter {
  void operator()(BrowserSite* site) const;
};
using BrowserSitePtr = std::unique_ptr<BrowserSite, BrowserSiteDeleter>;

BrowserSitePtr CreateBrowserSite(HWND objectWindow);
// The record's way in: its other interfaces come through QueryInterface.
IOleClientSite* ClientSiteOf(BrowserSite& site);

}  // namespace platform::win32
