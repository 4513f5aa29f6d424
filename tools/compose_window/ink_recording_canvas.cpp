/*
 * Passes each drawing call to the target; for text it also draws the same text in opaque white on
 * a cleared scratch canvas of the same size and scans the text's box, clipped to that canvas, for
 * pixels with nonzero alpha, recording their bounding rectangle.
 */
#include "tools/compose_window/ink_recording_canvas.h"

#include <algorithm>

InkRecordingCanvas::InkRecordingCanvas(platform::Canvas& target)
    : target_(target), scratch_(platform::CreateCanvas(target.Width(), target.Height())) {}

void InkRecordingCanvas::DrawText(const std::string& text, const platform::Font& font, platform::Argb colour,
                                  const platform::Rect& box, platform::TextAlign align) {
  target_.DrawText(text, font, colour, box, align);
  // The same text alone on a clear canvas: whatever it inked there is its.
  scratch_->Clear(0);
  scratch_->DrawText(text, font, 0xFFFFFFFF, box, align);
  const int left = std::max(box.x, 0), top = std::max(box.y, 0);
  const int right = std::min(box.x + box.width, scratch_->Width());
  const int bottom = std::min(box.y + box.height, scratch_->Height());
  // Bounds start inverted, so an empty scan leaves inkRight below inkLeft and records nothing; for
  // a box at x 10 width 5, inkLeft starts at 15 and inkRight at 9.
  int inkLeft = right, inkTop = bottom, inkRight = left - 1, inkBottom = top - 1;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if ((scratch_->PixelAt(x, y) >> 24) == 0) continue;
      inkLeft = std::min(inkLeft, x);
      inkRight = std::max(inkRight, x);
      inkTop = std::min(inkTop, y);
      inkBottom = std::max(inkBottom, y);
    }
  }
  // Bounds are inclusive: ink from x 3 to x 7 gives width 5.
  if (inkRight >= inkLeft)
    textInk_.push_back({inkLeft, inkTop, inkRight - inkLeft + 1, inkBottom - inkTop + 1});
}
