// What the window is made of, as the layout file gives it: picture files
// (full paths) and their places. Texts have fixed places of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas.h"

struct SkinPicture {
  std::string path;
  int left = 0, top = 0, right = 0, bottom = 0;  // destination, scaled into it
};

struct SkinButton {
  int index = 0;  // 0 to 16, also its command number
  std::string picturePath;
  int frameCount = 4;
  int left = 0, top = 0;
  std::string label;  // drawn only with a colour
  platform::Argb labelColour = 0;
};

// A text the layout places (speed and time left); not drawn when absent.
struct SkinTextPlace {
  bool present = false;
  int x = 0, y = 0;
  platform::Argb colour = 0xFFFFFFFF;
};

struct WindowSkin {
  std::string backgroundPath;  // the window takes its size
  SkinPicture front, info, lobby;
  std::vector<SkinButton> buttons;
  std::string progressBackPath, progressFrontPath;
  int progressX = 0, progressY = 0;
  SkinTextPlace speedText, timeText;
  std::string baseFolder;  // the launcher's folder, ending in a backslash (spinner frames)
};
