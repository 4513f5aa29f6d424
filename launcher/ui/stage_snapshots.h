// Pictures of the window at each stage, for a skin's designer and for the
// window's tests: whenever the status text changes, the composed picture is
// saved, and at the next paint timer what the screen shows in the window's
// place. Off unless a folder (a launcher path) is given.
#pragma once

#include <string>

#include "platform/canvas.h"
#include "platform/layered_window.h"

class StageSnapshots {
 public:
  // Empty: off.
  explicit StageSnapshots(std::string folder) : folder_(std::move(folder)) {}

  // After a composition that the window now shows.
  void Composed(const platform::Canvas& picture, const platform::LayeredWindow& window,
                const std::string& status);
  // At each paint timer tick.
  void Tick();

 private:
  std::string folder_;
  std::string lastStatus_;
  int count_ = 0;
  bool grabPending_ = false;
  platform::Rect frame_;
};
