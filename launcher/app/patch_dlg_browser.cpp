// The layout's web page: made hidden at initialisation, shown by the paint
// timer once the window has a picture and the page is complete.
#include "common/launcher_log.h"
#include "launcher/app/patch_dlg.h"

void CPatchDlg::CreateBrowser(const LayoutValues& values) {
  if (values.browserUrl.empty()) return;
  const LayoutRect& r = values.browserRect;  // x, y, width, height
  browserCreated_ = view_.CreateBrowser(values.browserUrl, {r.a, r.b, r.c, r.d});
  if (!browserCreated_) LauncherLog("web page %s not shown: no browser", values.browserUrl.c_str());
}

// Asked only once the window has been painted: the page's readiness check
// holds the window's messages for a second while the page is incomplete,
// which a window that never appears need not pay.
void CPatchDlg::ShowBrowserWhenReady() {
  if (browserShown_ || !view_.PaintedOnce()) return;
  if (browserCreated_ && !view_.BrowserReady()) return;
  // A view whose wait serves the window's messages may have closed it.
  if (closed_) return;
  browserShown_ = true;
  if (!browserCreated_) return;
  const LayoutRect& r = settings_.layout->values.browserRect;
  view_.ShowBrowser({r.a - 10, r.b - 10, r.c + 20, r.d + 20});
}
