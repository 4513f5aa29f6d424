// A web page embedded in the main window: created hidden at a rectangle of
// the window's picture, navigated, and shown once its page is complete. It
// has no context menu, border, scroll bars or browser user interface; a new
// window that the page opens goes to the desktop's browser (ShellOpen).
//
// The main window is one composed picture with per-pixel alpha, so a child
// page is not a window of its own: the page renders off the screen and its
// owner draws its pixels into the window's picture (DrawInto) and hands it
// the mouse in its rectangle, and the keys while the pointer is there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/canvas.h"
#include "platform/layered_window.h"

namespace platform {

enum class BrowserPlacement {
  Child,     // drawn into its owner's picture at its area
  TopLevel,  // a window of its own on the screen at its area
};

class Browser {
 public:
  // The page drew a new frame: the owner's picture is out of date.
  using FrameHandler = std::function<void()>;

  virtual ~Browser() = default;

  // Launcher text (GBK); the page loads while the owner goes on.
  virtual void Navigate(const std::string& url) = 0;
  // Serves the browser's events for the whole `timeoutMs` (other input and
  // the thread's window messages wait) and then tells whether the page is
  // complete. A failed load counts as complete: the page then shows the
  // engine's own error page.
  virtual bool WaitForComplete(uint32_t timeoutMs) = 0;
  virtual bool PageComplete() const = 0;

  virtual void SetVisible(bool visible) = 0;
  virtual bool IsVisible() const = 0;
  // In the owner's picture (Child) or on the screen (TopLevel).
  virtual Rect Area() const = 0;
  virtual void SetArea(const Rect& area) = 0;

  virtual void SetFrameHandler(FrameHandler handler) = 0;
  // Draws the page's last frame into `canvas` at Area(), replacing what is
  // there; false (nothing drawn) before the page has drawn a frame.
  virtual bool DrawInto(Canvas& canvas) = 0;
  // Mouse input in the owner's picture coordinates.
  virtual void SendMouse(const MouseEvent& event) = 0;
  // A key of the owner's window, as its window reported it.
  virtual void SendKey(const KeyEvent& event) = 0;
};

// A hidden browser at `area`; null (and one log line) when no web engine can
// run here (no screen, no engine).
std::unique_ptr<Browser> CreateBrowser(const Rect& area,
                                       BrowserPlacement placement = BrowserPlacement::Child);

}  // namespace platform
