// The Qt side of the embedded page, for the screen's tests: the widget that
// holds the page, and the rule for addresses a page may open elsewhere.
#pragma once

#include <string>

#include "platform/browser.h"

class QWidget;

namespace platform::qt {

// The page's view; null for a browser that is not Qt's.
QWidget* BrowserWidget(Browser& browser);

// A new window of the page goes to the desktop's browser only for web
// addresses: a page is remote content, and the desktop would start whatever
// handler another scheme or a local file names.
bool MayOpenInDesktopBrowser(const std::string& url);

}  // namespace platform::qt
