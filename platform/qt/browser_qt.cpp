// The embedded page on Qt WebEngine. A child page renders off the screen
// (the widget counts as shown, so the engine draws, but it is never mapped):
// a native child inside the translucent, frameless main window would cover
// the window's per-pixel alpha, so the owner draws the page's frames into
// its own picture instead.
#include "platform/qt/browser_qt.h"

#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/qt/qt_internal.h"
#include "platform/shell.h"

namespace platform {
namespace {

// Read once, when the engine starts with the first page.
void PrepareEngineEnvironment() {
  // Chromium's sandbox refuses to run as root.
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  // A news page needs no GPU process; without a GPU it only fails noisily.
  const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  std::string value = flags ? flags : "";
  if (value.find("--disable-gpu") == std::string::npos) {
    value += value.empty() ? "--disable-gpu" : " --disable-gpu";
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", value.c_str(), 1);
  }
}

class QtBrowser final : public Browser {
 public:
  QtBrowser(const Rect& area, BrowserPlacement placement) : placement_(placement) {
    view_ = new QWebEngineView();
    // Off the record: nothing of the page stays on disk, and launchers
    // running side by side share no profile folder.
    profile_ = new QWebEngineProfile();
    view_->setPage(new QWebEnginePage(profile_, view_));
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    QWebEngineSettings* settings = view_->settings();
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    // The engine would hand a link of an unknown scheme to the desktop's
    // handler itself, past the rule below.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    if (placement_ == BrowserPlacement::Child) {
      view_->setAttribute(Qt::WA_DontShowOnScreen);
    } else {
      view_->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    }
    QWebEnginePage* page = view_->page();
    QObject::connect(page, &QWebEnginePage::loadStarted, view_, [this] {
      complete_ = false;
      HookFrames();
    });
    QObject::connect(page, &QWebEnginePage::loadFinished, view_, [this](bool) {
      complete_ = true;
      loaded_ = true;
      HookFrames();
    });
    QObject::connect(page, &QWebEnginePage::newWindowRequested, view_,
                     [](QWebEngineNewWindowRequest& request) { OpenElsewhere(request.requestedUrl()); });
    SetArea(area);
    // A child draws while hidden from its owner's picture, so that its page
    // is there the moment it is shown.
    if (placement_ == BrowserPlacement::Child) view_->show();
  }

  ~QtBrowser() override {
    // The page goes with the view, before its profile.
    delete view_;
    delete profile_;
  }

  QWidget* Widget() const { return view_; }

  void Navigate(const std::string& url) override {
    complete_ = false;
    view_->load(QUrl(qt::ToQString(url)));
  }

  bool WaitForComplete(uint32_t timeoutMs) override {
    QPointer<QWebEngineView> alive(view_);
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(timeoutMs), &loop, &QEventLoop::quit);
    // The engine's own work arrives as posted events and timers; the
    // thread's window messages (a socket notifier) and the player's input
    // wait, as they would behind the target system's wait.
    loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    return alive && complete_;
  }

  bool PageComplete() const override { return complete_; }

  void SetVisible(bool visible) override {
    visible_ = visible;
    if (placement_ == BrowserPlacement::TopLevel) view_->setVisible(visible);
  }
  bool IsVisible() const override { return visible_; }
  Rect Area() const override { return area_; }

  void SetArea(const Rect& area) override {
    area_ = area;
    view_->setGeometry(area.x, area.y, std::max(1, area.width), std::max(1, area.height));
  }

  void SetFrameHandler(FrameHandler handler) override { frameHandler_ = std::move(handler); }

  bool DrawInto(Canvas& canvas) override {
    if (!drawn_ || area_.width <= 0 || area_.height <= 0) return false;
    // The window is recomposed more often than the page changes (the
    // spinner): a frame is taken only once.
    if (fresh_ || frame_.isNull()) {
      grabbing_ = true;
      frame_ = view_->grab().toImage();
      grabbing_ = false;
      fresh_ = false;
    }
    const QImage& frame = frame_;
    // The canvas handed in is ours to change; its image is only reached
    // through the read accessor.
    QImage& target = const_cast<QImage&>(qt::ImageOf(canvas));
    if (target.isNull() || frame.isNull()) return false;
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(area_.x, area_.y, area_.width, area_.height), frame);
    return true;
  }

  void SendMouse(const MouseEvent& event) override {
    QWidget* target = view_->focusProxy();
    if (!target) return;
    const QPointF local(event.x - area_.x, event.y - area_.y);
    const QPointF global = target->mapToGlobal(local);
    switch (event.kind) {
      case MouseEventKind::Leave: {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(target, &leave);
        return;
      }
      case MouseEventKind::Move: {
        QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton,
                         event.leftDown ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        return;
      }
      case MouseEventKind::Press: {
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        return;
      }
      case MouseEventKind::Release: {
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
        return;
      }
    }
  }

 private:
  static void OpenElsewhere(const QUrl& url) {
    // Percent-encoded: plain ASCII for the desktop's opener.
    const std::string text = url.toEncoded().toStdString();
    if (!qt::MayOpenInDesktopBrowser(text)) {
      std::fprintf(stderr, "browser: the page's new window %s is not opened (not a web address)\n",
                   text.c_str());
      return;
    }
    if (!ShellOpen(text))
      std::fprintf(stderr, "browser: cannot open %s in the desktop's browser\n", text.c_str());
  }

  // The engine makes the widget that shows the page once the page starts
  // loading (again after a renderer crash); its frames mark the owner's
  // picture out of date.
  void HookFrames() {
    auto* quick = qobject_cast<QQuickWidget*>(view_->focusProxy());
    if (!quick || quick == hooked_) return;
    hooked_ = quick;
    QObject::connect(
        quick->quickWindow(), &QQuickWindow::afterRendering, quick,
        [this] {
          // Grabbing renders once more; that frame is the one being taken.
          if (grabbing_ || !loaded_) return;
          drawn_ = true;
          fresh_ = true;
          if (frameHandler_) frameHandler_();
        },
        Qt::DirectConnection);
  }

  QWebEngineView* view_ = nullptr;
  QWebEngineProfile* profile_ = nullptr;
  QPointer<QQuickWidget> hooked_;
  BrowserPlacement placement_;
  Rect area_;
  bool complete_ = false;
  bool loaded_ = false;  // a load has finished once
  bool drawn_ = false;   // and a frame has been drawn after it
  bool visible_ = false;
  bool grabbing_ = false;
  bool fresh_ = false;  // drawn since the last frame taken
  QImage frame_;
  FrameHandler frameHandler_;
};

}  // namespace

namespace qt {

QWidget* BrowserWidget(Browser& browser) {
  auto* qtBrowser = dynamic_cast<QtBrowser*>(&browser);
  return qtBrowser ? qtBrowser->Widget() : nullptr;
}

bool MayOpenInDesktopBrowser(const std::string& url) {
  const QUrl parsed(ToQString(url), QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  return parsed.isValid() && !parsed.host().isEmpty() &&
         (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

}  // namespace qt

std::unique_ptr<Browser> CreateBrowser(const Rect& area, BrowserPlacement placement) {
  // Widgets need the screen's application; a headless one has none.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    std::fprintf(stderr, "browser: no screen application; no web page\n");
    return nullptr;
  }
  if (area.width <= 0 || area.height <= 0) {
    std::fprintf(stderr, "browser: empty area %d x %d; no web page\n", area.width, area.height);
    return nullptr;
  }
  PrepareEngineEnvironment();
  return std::make_unique<QtBrowser>(area, placement);
}

}  // namespace platform

#if defined(__SANITIZE_ADDRESS__)
// For the sanitizer build of every program that can show a page; weak, so
// that a program's own settings win. The engine's own code (not built with
// the sanitizer) frees some objects through a sized delete of another type
// when a page goes away, and keeps memory until the process ends, as
// fontconfig keeps its caches and D-Bus (which Qt asks on X) its messages.
extern "C" __attribute__((weak)) const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif
