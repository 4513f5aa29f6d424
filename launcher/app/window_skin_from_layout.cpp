/*
 * Copies the layout file's pictures, buttons, progress bar and two text places into the window's
 * skin, numbering lobby buttons after the fixed ones.
 */
#include "launcher/app/window_skin_from_layout.h"

namespace {

constexpr int kFirstLobbyButton = 13;
constexpr int kLastButton = 16;

SkinPicture Picture(const LayoutPicture& picture) {
  return {picture.path, picture.rect.a, picture.rect.b, picture.rect.c, picture.rect.d};
}

SkinButton Button(int index, const LayoutButton& layout) {
  SkinButton button;
  button.index = index;
  button.picturePath = layout.picturePath;
  button.frameCount = layout.frameCount;
  button.left = layout.left;
  button.top = layout.top;
  button.label = layout.name;
  button.labelColour = layout.labelColor;
  return button;
}

SkinTextPlace TextPlace(const LayoutTextArea& area) {
  SkinTextPlace place;
  // A place at 0,0 counts as absent.
  place.present = area.x != 0 || area.y != 0;
  place.x = area.x;
  place.y = area.y;
  // The top byte is set to FF and the three colour entries follow, each masked to one byte; for
  // example, {255, 128, 0} gives 0xFFFF8000.
  place.colour = 0xFF000000u | static_cast<uint32_t>(area.color[0] & 0xFF) << 16 |
                 static_cast<uint32_t>(area.color[1] & 0xFF) << 8 |
                 static_cast<uint32_t>(area.color[2] & 0xFF);
  return place;
}

}  // namespace

WindowSkin SkinFromLayout(const LayoutValues& values, const std::string& programFolder) {
  WindowSkin skin;
  skin.backgroundPath = values.backgroundPath;
  skin.front = Picture(values.front);
  skin.info = Picture(values.info);
  skin.lobby = Picture(values.lobby);
  for (const auto& [index, button] : values.buttons) {
    // Only keys 0 to 12 are taken, so any other index, including a negative one, is dropped.
    if (index >= 0 && index < kFirstLobbyButton) skin.buttons.push_back(Button(index, button));
  }
  int index = kFirstLobbyButton;
  for (const LayoutButton& button : values.lobbyButtons) {
    // Lobby buttons are numbered 13 to 16 in list order, and a fifth or later one is dropped.
    if (index > kLastButton) break;
    skin.buttons.push_back(Button(index++, button));
  }
  skin.progressBackPath = values.progressBackPath;
  skin.progressFrontPath = values.progressMidPath;
  skin.progressX = values.progressX;
  skin.progressY = values.progressY;
  skin.speedText = TextPlace(values.textAreas[kDownloadSpeedFont]);
  skin.timeText = TextPlace(values.textAreas[kDownloadTimeFont]);
  skin.baseFolder = programFolder;
  return skin;
}
