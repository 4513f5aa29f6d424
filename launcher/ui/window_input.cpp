/*
 * Hands one mouse event to every button and sums up what they did, so the caller knows whether to
 * repaint and whether to drag the window.
 */
#include "launcher/ui/window_input.h"

#include <climits>

MouseOutcome RouteMouse(std::array<ImageButton, kButtonCount>& buttons, const platform::MouseEvent& event) {
  int x = event.x, y = event.y;
  // The pointer left the window: a point no button contains.
  if (event.kind == platform::MouseEventKind::Leave) x = y = INT_MIN / 2;

  MouseOutcome outcome;
  for (ImageButton& button : buttons) {
    const ButtonState before = button.State();
    // There is no early stop: every button sees the event, so one that had hover can lose it even
    // when another button consumed the message.
    if (button.Mouse(event.leftDown, x, y)) outcome.consumed = true;
    if (button.State() != before) outcome.buttonsChanged = true;
  }
  if (outcome.consumed || event.kind != platform::MouseEventKind::Press) return outcome;
  bool onButton = false;
  for (const ImageButton& button : buttons) onButton = onButton || button.HitTest(x, y);
  outcome.startDrag = !onButton;
  return outcome;
}
