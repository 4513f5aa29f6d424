// Mouse routing of the window: every move and release, and each press on the
// window, goes to all buttons in index order before anything else; a press
// that no button consumed and that is on no button drags the window.
#pragma once

#include <array>

#include "launcher/ui/image_button.h"
#include "platform/layered_window.h"

struct MouseOutcome {
  bool consumed = false;        // a button took the message
  bool startDrag = false;       // the press was on the background
  bool buttonsChanged = false;  // a state changed: the picture is out of date
};

MouseOutcome RouteMouse(std::array<ImageButton, kButtonCount>& buttons, const platform::MouseEvent& event);
