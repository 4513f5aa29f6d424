// The composed window: a frameless, translucent top-level widget that shows
// the last canvas it was given and reports the mouse to its owner.
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdio>

#include "platform/layered_window.h"
#include "platform/qt/qt_internal.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace platform {
namespace {

class ComposedWidget final : public QWidget {
 public:
  ComposedWidget() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
  }

  LayeredWindow::MouseHandler mouseHandler;
  LayeredWindow::CloseHandler closeHandler;
  QImage picture;
  // Handlers running now: the owner may drop the window from one of them.
  int handlersRunning = 0;

  void StartDrag() {
    QWindow* window = windowHandle();
    if (window && window->startSystemMove()) return;
    // No window manager to move it: follow the pointer until the release.
    dragging_ = true;
    dragOffset_ = lastPointer_ - pos();
    grabMouse();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, picture);
  }

  void mouseMoveEvent(QMouseEvent* e) override {
    lastPointer_ = e->globalPosition().toPoint();
    if (dragging_) {
      move(lastPointer_ - dragOffset_);
      return;
    }
    Deliver(MouseEventKind::Move, e);
  }

  void mousePressEvent(QMouseEvent* e) override {
    lastPointer_ = e->globalPosition().toPoint();
    if (e->button() == Qt::LeftButton) Deliver(MouseEventKind::Press, e);
  }

  void mouseReleaseEvent(QMouseEvent* e) override {
    lastPointer_ = e->globalPosition().toPoint();
    if (e->button() != Qt::LeftButton) return;
    if (dragging_) {
      dragging_ = false;
      releaseMouse();
    }
    Deliver(MouseEventKind::Release, e);
  }

  void leaveEvent(QEvent*) override {
    if (dragging_) return;
    MouseEvent event;
    event.kind = MouseEventKind::Leave;
    event.leftDown = QGuiApplication::mouseButtons() & Qt::LeftButton;
    Call(mouseHandler, event);
  }

  // The owner decides whether the window closes.
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    Call(closeHandler);
  }

 private:
  void Deliver(MouseEventKind kind, QMouseEvent* e) {
    QPoint local = e->position().toPoint();
    MouseEvent event;
    event.kind = kind;
    event.x = local.x();
    event.y = local.y();
    event.leftDown = e->buttons() & Qt::LeftButton;
    Call(mouseHandler, event);
  }

  // A copy: a handler may replace itself.
  template <typename Handler, typename... Args>
  void Call(const Handler& handler, const Args&... args) {
    Handler copy = handler;
    if (!copy) return;
    ++handlersRunning;
    copy(args...);
    --handlersRunning;
  }

  bool dragging_ = false;
  QPoint dragOffset_;
  QPoint lastPointer_;
};

class QtLayeredWindow final : public LayeredWindow {
 public:
  QtLayeredWindow(const std::string& title, int width, int height) : widget_(new ComposedWidget) {
    widget_->setWindowTitle(qt::ToQString(title));
    widget_->resize(width, height);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect area = screen->availableGeometry();
      widget_->move(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2);
    }
  }

  ~QtLayeredWindow() override {
    if (!widget_) return;
    widget_->hide();
    widget_->mouseHandler = nullptr;
    widget_->closeHandler = nullptr;
    // Dropped from inside one of its own handlers: Qt is still using it.
    if (widget_->handlersRunning > 0) {
      widget_->deleteLater();
    } else {
      delete widget_;
    }
  }

  void SetMouseHandler(MouseHandler handler) override {
    if (widget_) widget_->mouseHandler = std::move(handler);
  }
  void SetCloseHandler(CloseHandler handler) override {
    if (widget_) widget_->closeHandler = std::move(handler);
  }
  void SetTitle(const std::string& title) override {
    if (widget_) widget_->setWindowTitle(qt::ToQString(title));
  }

  void Update(const Canvas& picture) override {
    if (!widget_) return;
    widget_->picture = qt::ImageOf(picture);
    QSize size = widget_->picture.size();
    if (!size.isEmpty() && widget_->size() != size) widget_->resize(size);
    widget_->update();
  }

  void SetVisible(bool visible) override {
    if (widget_) widget_->setVisible(visible);
  }
  bool IsVisible() const override { return widget_ && widget_->isVisible(); }

  void BringToFront() override {
    if (!widget_) return;
    if (widget_->isMinimized()) widget_->showNormal();
    widget_->raise();
    widget_->activateWindow();
  }

  void Minimise() override {
    if (widget_) widget_->showMinimized();
  }

  void StartDrag() override {
    if (widget_) widget_->StartDrag();
  }

  Rect Frame() const override {
    if (!widget_) return {};
    QRect r = widget_->frameGeometry();
    return {r.x(), r.y(), r.width(), r.height()};
  }

 private:
  // Guarded: the application, when it ends first, takes its windows along.
  QPointer<ComposedWidget> widget_;
};

}  // namespace

std::unique_ptr<LayeredWindow> CreateLayeredWindow(const std::string& title, int width, int height) {
  if (!ScreenOpen()) {
    std::fprintf(stderr, "window %s: no screen to show it on\n", text::AnsiToUtf8(title).c_str());
    return nullptr;
  }
  return std::make_unique<QtLayeredWindow>(title, width, height);
}

}  // namespace platform
