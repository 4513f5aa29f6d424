// The main window's web page: the layout's address shown in the layout's
// rectangle. The page loads hidden; the window's timer asks IsPageReady until
// it answers true and then shows it once. Without a web engine there is
// simply no page.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/browser.h"
#include "platform/window.h"

// Style code of a hidden child of the parent window; any other code makes a
// window of its own.
inline constexpr int kBrowserChildStyle = 101;

class CBrowserHost {
 public:
  using Factory =
      std::function<std::unique_ptr<platform::Browser>(const platform::Rect&, platform::BrowserPlacement)>;

  explicit CBrowserHost(Factory factory = {});
  ~CBrowserHost();
  CBrowserHost(const CBrowserHost&) = delete;
  CBrowserHost& operator=(const CBrowserHost&) = delete;

  // Navigates to `url` and keeps the page hidden at x, y, width, height of
  // the parent's picture. False when no browser could be made.
  bool Create(const std::string& url, int x, int y, int width, int height, platform::WindowHandle parent,
              int styleCode);
  // True once the page has been seen complete; until then each call serves
  // the browser's events for one second and then looks.
  bool IsPageReady();
  void Show();

  // Null before a successful Create.
  platform::Browser* Browser() { return browser_.get(); }

 private:
  Factory factory_;
  std::unique_ptr<platform::Browser> browser_;
  bool pageNotComplete_ = true;
  bool waiting_ = false;
};
