/*
 * Keeps two flags across events: whether the page has the pointer, and whether a press on it is
 * still held. From them Route decides, for each event, whether the page gets it and whether it
 * must first get a Leave.
 */
#include "launcher/ui/page_input.h"

namespace {

bool Inside(const platform::Rect& r, int x, int y) {
  return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

}  // namespace

PageMouse PageMouseRouter::Route(const platform::Rect& page, const platform::MouseEvent& event) {
  using platform::MouseEventKind;
  PageMouse out;
  if (event.kind == MouseEventKind::Leave) {
    out.leavePage = over_;
    over_ = captured_ = false;
    return out;
  }
  const bool inside = Inside(page, event.x, event.y);
  if (inside || captured_) {
    out.toPage = true;
    over_ = true;
    if (event.kind == MouseEventKind::Press) captured_ = true;
    if (event.kind == MouseEventKind::Release) {
      captured_ = false;
      // Released outside: the next move there goes to the buttons.
      over_ = inside;
    }
    return out;
  }
  out.leavePage = over_;
  over_ = false;
  return out;
}
