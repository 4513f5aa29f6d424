// The composed window: a frameless, translucent top-level widget that shows
// the last canvas it was given and reports the mouse to its owner.
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <cstdio>

#include "platform/layered_window.h"
#include "platform/qt/qt_internal.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace platform {
namespace {

// Holds the last picture from Update and the owner's four handlers; Qt's mouse, key, close and
// activation events become the platform's events and pass through Call, which counts running
// handlers so the owner's destructor can defer deletion.
class ComposedWidget final : public QWidget {
 public:
  ComposedWidget() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    // With both attributes the window's pixels, alpha included, are only what paintEvent draws.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    // The keys go to the page under the pointer.
    setFocusPolicy(Qt::StrongFocus);
  }

  // Set by QtLayeredWindow and cleared in its destructor before the widget goes.
  LayeredWindow::MouseHandler mouseHandler;
  LayeredWindow::KeyHandler keyHandler;
  LayeredWindow::CloseHandler closeHandler;
  LayeredWindow::ActivationHandler activationHandler;
  QImage picture;
  // Handlers running now: the owner may drop the window from one of them.
  int handlersRunning = 0;

  // The window system's move is preferred; startSystemMove returns false where it cannot move the
  // window.
  void StartDrag() {
    QWindow* window = windowHandle();
    if (window && window->startSystemMove()) return;
    // No window manager to move it: follow the pointer until the release.
    dragging_ = true;
    // The offset is the pointer minus the window's corner: a pointer at (500,300) over a window at
    // (400,250) gives (100,50), and each later move places the window at the pointer minus
    // (100,50). lastPointer_ is the last press, move or release seen, (0,0) before any.
    dragOffset_ = lastPointer_ - pos();
    // The grab keeps moves arriving when the pointer leaves the window faster than it follows.
    grabMouse();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Source copies the picture's alpha as it is instead of blending, so its transparent areas
    // stay see-through.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, picture);
  }

  void mouseMoveEvent(QMouseEvent* e) override {
    lastPointer_ = e->globalPosition().toPoint();
    // During a manual drag moves only move the window and never reach the mouse handler.
    if (dragging_) {
      move(lastPointer_ - dragOffset_);
      return;
    }
    Deliver(MouseEventKind::Move, e);
  }

  void mousePressEvent(QMouseEvent* e) override {
    lastPointer_ = e->globalPosition().toPoint();
    // Only the left button is reported; other presses still update the pointer position.
    if (e->button() == Qt::LeftButton) Deliver(MouseEventKind::Press, e);
  }

  void mouseReleaseEvent(QMouseEvent* e) override {
    lastPointer_ = e->globalPosition().toPoint();
    if (e->button() != Qt::LeftButton) return;
    // The manual drag ends and the grab is released before the release is reported.
    if (dragging_) {
      dragging_ = false;
      releaseMouse();
    }
    Deliver(MouseEventKind::Release, e);
  }

  void wheelEvent(QWheelEvent* e) override {
    const QPoint local = e->position().toPoint();
    MouseEvent event;
    event.kind = MouseEventKind::Wheel;
    event.x = local.x();
    event.y = local.y();
    event.leftDown = e->buttons() & Qt::LeftButton;
    // Only the vertical wheel is used; a purely horizontal scroll gives 0 and is not reported.
    event.wheelDelta = e->angleDelta().y();
    if (event.wheelDelta != 0) Call(mouseHandler, event);
  }

  void keyPressEvent(QKeyEvent* e) override { DeliverKey(KeyEventKind::Press, e); }
  void keyReleaseEvent(QKeyEvent* e) override { DeliverKey(KeyEventKind::Release, e); }

  void leaveEvent(QEvent*) override {
    if (dragging_) return;
    MouseEvent event;
    event.kind = MouseEventKind::Leave;
    // A leave event carries no buttons, so the application's current button state is read.
    event.leftDown = QGuiApplication::mouseButtons() & Qt::LeftButton;
    Call(mouseHandler, event);
  }

  // Restoring a minimised window counts as activation, as the target system
  // tells the application when it comes back.
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::ActivationChange) {
      // Reports the new state, so losing focus sends false.
      Call(activationHandler, isActiveWindow());
    } else if (e->type() == QEvent::WindowStateChange && !isMinimized()) {
      Call(activationHandler, true);
    }
    QWidget::changeEvent(e);
  }

  // The owner decides whether the window closes.
  void closeEvent(QCloseEvent* e) override {
    // Ignored so that Qt neither hides nor closes the window; closeHandler decides what happens.
    e->ignore();
    Call(closeHandler);
  }

 private:
  // Positions are relative to the widget, which match the picture's pixels since paintEvent draws
  // it at (0,0).
  void Deliver(MouseEventKind kind, QMouseEvent* e) {
    QPoint local = e->position().toPoint();
    MouseEvent event;
    event.kind = kind;
    event.x = local.x();
    event.y = local.y();
    event.leftDown = e->buttons() & Qt::LeftButton;
    Call(mouseHandler, event);
  }

  void DeliverKey(KeyEventKind kind, QKeyEvent* e) {
    KeyEvent event;
    event.kind = kind;
    // Qt's key and modifier values are passed untranslated; the page's SendKey turns them back
    // into a QKeyEvent.
    event.nativeKey = static_cast<uint64_t>(e->key());
    event.nativeModifiers = static_cast<uint64_t>(e->modifiers().toInt());
    event.nativeText = e->text().toStdU16String();
    Call(keyHandler, event);
  }

  // A copy: a handler may replace itself.
  template <typename Handler, typename... Args>
  void Call(const Handler& handler, const Args&... args) {
    // The copy keeps the callable alive if the call replaces or clears the field.
    Handler copy = handler;
    if (!copy) return;
    // Counts nest: a handler whose work sends another event to the widget raises it to 2.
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
      // Centred on the primary screen's free area: an area of 1920 x 1040 at (0,0) and a window of
      // 800 x 600 give (560,220).
      widget_->move(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2);
    }
  }

  ~QtLayeredWindow() override {
    // The QPointer is null once the application has already deleted the widget.
    if (!widget_) return;
    widget_->hide();
    // The handlers are cleared first, so events raised while hiding or deleting never reach an
    // owner being destroyed.
    widget_->mouseHandler = nullptr;
    widget_->keyHandler = nullptr;
    widget_->closeHandler = nullptr;
    widget_->activationHandler = nullptr;
    // Dropped from inside one of its own handlers: Qt is still using it.
    if (widget_->handlersRunning > 0) {
      // Deleting now would free the widget under the running handler and Qt's event dispatch;
      // deleteLater waits for the event loop.
      widget_->deleteLater();
    } else {
      delete widget_;
    }
  }

  void SetMouseHandler(MouseHandler handler) override {
    if (widget_) widget_->mouseHandler = std::move(handler);
  }
  void SetKeyHandler(KeyHandler handler) override {
    if (widget_) widget_->keyHandler = std::move(handler);
  }
  void SetCloseHandler(CloseHandler handler) override {
    if (widget_) widget_->closeHandler = std::move(handler);
  }
  void SetActivationHandler(ActivationHandler handler) override {
    if (widget_) widget_->activationHandler = std::move(handler);
  }
  void SetTitle(const std::string& title) override {
    if (widget_) widget_->setWindowTitle(qt::ToQString(title));
  }

  void Update(const Canvas& picture) override {
    if (!widget_) return;
    // The QImage is implicitly shared, so the canvas and the window share its pixels until one of
    // them writes.
    widget_->picture = qt::ImageOf(picture);
    QSize size = widget_->picture.size();
    // The window follows the picture's size; an empty picture leaves the size as it was.
    if (!size.isEmpty() && widget_->size() != size) widget_->resize(size);
    widget_->update();
  }

  void SetVisible(bool visible) override {
    if (widget_) widget_->setVisible(visible);
  }
  bool IsVisible() const override { return widget_ && widget_->isVisible(); }

  void BringToFront() override {
    if (!widget_) return;
    // A minimised window is restored first, so raising and activating bring it back on screen.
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
    // The window's position on the screen and its size.
    QRect r = widget_->frameGeometry();
    return {r.x(), r.y(), r.width(), r.height()};
  }

 private:
  // Guarded: the application, when it ends first, takes its windows along.
  QPointer<ComposedWidget> widget_;
};

}  // namespace

std::unique_ptr<LayeredWindow> CreateLayeredWindow(const std::string& title, int width, int height) {
  // Without an open screen no window is made; the title is converted only for this message.
  if (!ScreenOpen()) {
    std::fprintf(stderr, "window %s: no screen to show it on\n", text::AnsiToUtf8(title).c_str());
    return nullptr;
  }
  return std::make_unique<QtLayeredWindow>(title, width, height);
}

}  // namespace platform
