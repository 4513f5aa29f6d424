#include "launcher/ui/browser_host.h"

#include "common/launcher_log.h"

namespace {

constexpr uint32_t kReadyWaitMs = 1000;

}  // namespace

CBrowserHost::CBrowserHost(Factory factory) : factory_(std::move(factory)) {
  if (!factory_) {
    factory_ = [](const platform::Rect& area, platform::BrowserPlacement placement) {
      return platform::CreateBrowser(area, placement);
    };
  }
}

CBrowserHost::~CBrowserHost() = default;

bool CBrowserHost::Create(const std::string& url, int x, int y, int width, int height,
                          platform::WindowHandle parent, int styleCode) {
  // A child is drawn into its parent's picture by the parent's view, which
  // owns this host; the handle itself is not needed for that.
  (void)parent;
  const platform::BrowserPlacement placement = styleCode == kBrowserChildStyle
                                                   ? platform::BrowserPlacement::Child
                                                   : platform::BrowserPlacement::TopLevel;
  browser_ = factory_(platform::Rect{x, y, width, height}, placement);
  if (!browser_) {
    LauncherLog("web page %s: no browser", url.c_str());
    return false;
  }
  pageNotComplete_ = true;
  browser_->Navigate(url);
  browser_->SetVisible(false);
  return true;
}

bool CBrowserHost::IsPageReady() {
  if (!browser_) return false;
  if (!pageNotComplete_) return true;
  // A timer tick that arrives while the wait serves events asks again later.
  if (waiting_) return false;
  waiting_ = true;
  // The whole second even when the page completes early, as the window's
  // timer expects of this call.
  const bool complete = browser_->WaitForComplete(kReadyWaitMs);
  waiting_ = false;
  if (complete) pageNotComplete_ = false;
  return complete;
}

void CBrowserHost::Show() {
  if (browser_) browser_->SetVisible(true);
}
