// A top-level window without frame or system decoration whose every pixel,
// alpha included, comes from a composed canvas. It has no controls: the
// owner composes the picture and decides what the mouse does.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/canvas.h"

namespace platform {

enum class MouseEventKind { Move, Press, Release, Leave, Wheel };

// Moves, the left button's presses and releases, the wheel, and leaving the
// window; nothing while a drag without window manager moves the window.
struct MouseEvent {
  MouseEventKind kind = MouseEventKind::Move;
  int x = 0, y = 0;       // in the window's picture; undefined for Leave
  bool leftDown = false;  // the left button is down after this event
  int wheelDelta = 0;     // Wheel: 120 a notch, positive away from the player
};

enum class KeyEventKind { Press, Release, Character };

// A key while the window has the keyboard. Only the platform's own browser
// reads the codes, so they stay the platform's: a key and its modifiers and
// the text it types (Qt), or a message's wParam and lParam (Windows, whose
// typed characters come as Character events of their own).
struct KeyEvent {
  KeyEventKind kind = KeyEventKind::Press;
  uint64_t nativeKey = 0;
  uint64_t nativeModifiers = 0;
  std::u16string nativeText;
};

class LayeredWindow {
 public:
  using MouseHandler = std::function<void(const MouseEvent&)>;
  using KeyHandler = std::function<void(const KeyEvent&)>;
  // The system asks the window to close (window manager, Alt+F4); the window
  // stays open, its owner decides. Owners may drop the window from a handler.
  using CloseHandler = std::function<void()>;
  // The application became active or inactive (also when a minimised window
  // is restored).
  using ActivationHandler = std::function<void(bool active)>;

  virtual ~LayeredWindow() = default;

  virtual void SetMouseHandler(MouseHandler handler) = 0;
  virtual void SetKeyHandler(KeyHandler handler) = 0;
  virtual void SetCloseHandler(CloseHandler handler) = 0;
  virtual void SetActivationHandler(ActivationHandler handler) = 0;
  virtual void SetTitle(const std::string& title) = 0;
  // Takes the picture's size (keeping the top-left corner) and pixels; shows
  // nothing while hidden.
  virtual void Update(const Canvas& picture) = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool IsVisible() const = 0;
  virtual void BringToFront() = 0;
  virtual void Minimise() = 0;
  // Moves the window with the pointer until the left button is released;
  // called on a press.
  virtual void StartDrag() = 0;
  // Where the window is on the screen, and its size.
  virtual Rect Frame() const = 0;
};

// A hidden window of the given size, centred on the screen; null without a
// screen (OpenScreen).
std::unique_ptr<LayeredWindow> CreateLayeredWindow(const std::string& title, int width, int height);

}  // namespace platform
