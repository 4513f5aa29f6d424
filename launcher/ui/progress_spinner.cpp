/*
 * Loads the spinner's frames once and picks the frame to draw from the time since construction.
 */
#include "launcher/ui/progress_spinner.h"

#include <cstdio>

CProgressSpinner::CProgressSpinner(const std::string& baseFolder, Clock clock)
    : clock_(std::move(clock)), start_(clock_()) {
  for (int i = 0; i < kFrameCount; ++i) frames_[i] = platform::LoadPicture(FramePath(baseFolder, i));
}

std::string CProgressSpinner::FramePath(const std::string& baseFolder, int frame) {
  char name[64];
  std::snprintf(name, sizeof name, "LauncherCfg\\PatchUI\\process0%d.bmp", frame);
  return baseFolder + name;
}

int CProgressSpinner::CurrentFrame() const {
  // Unsigned: a tick count that wraps still gives the time since the start.
  const uint32_t elapsed = clock_() - start_;
  // With 2350 ms elapsed, 2350 / 100 = 23 and 23 % 12 = 11, the last frame; the cycle repeats
  // every 1200 ms.
  return static_cast<int>((elapsed / kFrameMs) % kFrameCount);
}

void CProgressSpinner::Draw(platform::Canvas& canvas) const {
  const platform::Picture* frame = frames_[CurrentFrame()].get();
  // A frame that failed to load leaves a gap in the animation instead of stopping it.
  if (!frame) return;
  canvas.DrawPicture(*frame, {kX, kY, frame->Width(), frame->Height()});
}
