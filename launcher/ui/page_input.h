// Which mouse events of the window belong to the embedded page: those in its
// rectangle (the wheel's too), and after a press on it everything up to the
// release (the page keeps the mouse as a child window would). The rest goes
// to the buttons. The keys follow the pointer: the page has them while it
// has the mouse.
#pragma once

#include "platform/canvas.h"
#include "platform/layered_window.h"

struct PageMouse {
  bool toPage = false;     // the page gets the event and nothing else does
  bool leavePage = false;  // the page gets a Leave first (the pointer left it)
};

class PageMouseRouter {
 public:
  PageMouse Route(const platform::Rect& page, const platform::MouseEvent& event);
  bool PointerOverPage() const { return over_; }

 private:
  bool over_ = false;      // the page has the pointer
  bool captured_ = false;  // pressed on the page, not yet released
};
