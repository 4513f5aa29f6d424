// Between the screen and the module that holds the web engine
// (liblauncher_web.so). Linking the engine costs every start its load time;
// the screen loads the module only when a page is to be shown. The module is
// built with the program's compiler and Qt, so C++ types cross; what it needs
// of the screen comes in through the host table, since the module does not
// link the screen's static libraries.
#pragma once

#include <QImage>
#include <QString>
#include <QUrl>
#include <string>
#include <vector>

#include "platform/browser.h"

class QWidget;

namespace platform::qt {

struct WebHost {
  QString (*toQString)(const std::string& launcherText);
  const QImage& (*imageOf)(const Canvas& canvas);
  // A new window the page asked for.
  void (*openElsewhere)(const QUrl& url);
};

struct WebModule {
  // The page's view hidden at `area`; the caller owns it.
  Browser* (*create)(const Rect& area, BrowserPlacement placement, const WebHost& host);
  // The view's widget; null for a browser not made by this module.
  QWidget* (*widget)(Browser& browser);
};

constexpr const char* kWebModuleFile = "liblauncher_web.so";
constexpr const char* kWebModuleEntry = "launcher_web_module";
using WebModuleEntry = const WebModule* (*)();

// The module from the first of `folders` (system paths) that loads; null
// and one log line with the loader's reasons when none does. Stays loaded.
const WebModule* LoadWebModule(const std::vector<std::string>& folders);

}  // namespace platform::qt
