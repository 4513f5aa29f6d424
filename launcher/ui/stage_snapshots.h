// Pictures of the window at each stage, for a skin's designer and for the
// window's tests: whenever the status text changes, the status is saved and,
// at a following paint timer tick, the picture the window was given last and
// what the screen shows in the window's place. Off unless a folder (a launcher path) is given.
#pragma once

#include <string>

#include "platform/canvas.h"
#include "platform/layered_window.h"

class StageSnapshots {
 public:
  // Empty: off. Numbers go on from the pictures already there, so that the
  // copies a self-update restarts add to one sequence.
  explicit StageSnapshots(std::string folder);

  // After a composition that the window now shows.
  void Composed(const platform::Canvas& picture, const platform::LayeredWindow& window,
                const std::string& status);
  // At each paint timer tick, before that tick's paint, with the picture
  // the window was given last; a window no longer shown is not grabbed.
  void Tick(const platform::LayeredWindow& window, const platform::Canvas& shown);

 private:
  std::string folder_;
  std::string lastStatus_;
  int count_ = 0;
  int ticksToGrab_ = 0;  // 0: nothing to grab
  bool shownBefore_ = false;
};
