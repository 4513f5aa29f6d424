// The embedded page on Qt WebEngine. A child page renders off the screen
// (the widget counts as shown, so the engine draws, but it is never mapped):
// a native child inside the translucent, frameless main window would cover
// the window's per-pixel alpha, so the owner draws the page's frames into
// its own picture instead. Built as the module the screen loads on the
// first page (web_module_qt.h); the rest of the screen reaches it through
// the host table only.
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTimer>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/qt/web_module_qt.h"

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
  QtBrowser(const Rect& area, BrowserPlacement placement, const qt::WebHost& host)
      : host_(host), placement_(placement) {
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
    QObject::connect(
        page, &QWebEnginePage::newWindowRequested, view_,
        [this](QWebEngineNewWindowRequest& request) { host_.openElsewhere(request.requestedUrl()); });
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
    view_->load(QUrl(host_.toQString(url)));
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
    QImage& target = const_cast<QImage&>(host_.imageOf(canvas));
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
      case MouseEventKind::Wheel: {
        QWheelEvent wheel(local, global, QPoint(), QPoint(0, event.wheelDelta),
                          event.leftDown ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(target, &wheel);
        return;
      }
    }
  }

  void SendKey(const KeyEvent& event) override {
    QWidget* target = view_->focusProxy();
    if (!target || event.kind == KeyEventKind::Character) return;
    QKeyEvent key(event.kind == KeyEventKind::Press ? QEvent::KeyPress : QEvent::KeyRelease,
                  static_cast<int>(event.nativeKey),
                  Qt::KeyboardModifiers::fromInt(static_cast<int>(event.nativeModifiers)),
                  QString::fromStdU16String(event.nativeText));
    QCoreApplication::sendEvent(target, &key);
  }

 private:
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

  const qt::WebHost host_;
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

Browser* Create(const Rect& area, BrowserPlacement placement, const qt::WebHost& host) {
  PrepareEngineEnvironment();
  return new QtBrowser(area, placement, host);
}

QWidget* Widget(Browser& browser) {
  auto* qtBrowser = dynamic_cast<QtBrowser*>(&browser);
  return qtBrowser ? qtBrowser->Widget() : nullptr;
}

const qt::WebModule kModule{&Create, &Widget};

}  // namespace
}  // namespace platform

extern "C" __attribute__((visibility("default"))) const platform::qt::WebModule* launcher_web_module() {
  return &platform::kModule;
}
