// The window's pictures of each stage (LAUNCHER_SNAPSHOTS, stage_snapshots.h)
// read back for the window's tests, whichever build's window saved them.
#pragma once

#include <string>
#include <vector>

namespace release_e2e {

struct Stage {
  std::string status;            // UTF-8
  std::string composed, screen;  // native paths; screen empty when not grabbed
};

// Every stage saved in `folder` (a native path), in order.
std::vector<Stage> Stages(const std::string& folder);

// The share of pixels where the screen shows the composed picture: with no
// compositing manager a translucent pixel shows its premultiplied colour.
// 0 when either picture is missing or the sizes differ.
double ScreenMatch(const Stage& stage);

// Every status, one a line, for failure messages.
std::string StatusLines(const std::vector<Stage>& stages);

}  // namespace release_e2e
