// What the layout file configures in the main window: pictures and places,
// buttons, links, the lobby content sources, the game program. Paths of
// pictures are already full (program folder + the file's text).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct LayoutRect {
  int a = 0, b = 0, c = 0, d = 0;  // left, top, right, bottom (the browser: x, y, width, height)
};

struct LayoutPicture {
  std::string path;
  LayoutRect rect;
};

struct LayoutTextArea {
  int x = 0, y = 0;
  int width = 0, height = 0;
  std::string style;
  int color[3] = {0, 0, 0};
  int changeColor[3] = {0, 0, 0};
};

// The seven text areas, in the layout file's order.
enum LayoutTextAreaIndex {
  kDownloadTimeFont,
  kDownloadSpeedFont,
  kDownloadPercentFont,
  kInformationFont,
  kClientVersionFont,
  kServerVersionFont,
  kIncPackageFont,
  kTextAreaCount
};
inline constexpr const char* kTextAreaNames[kTextAreaCount] = {
    "DownloadTimeFont",  "DownloadSpeedFont", "DownloadPercentFont", "InformationFont",
    "ClientVersionFont", "ServerVersionFont", "IncPackageFont"};

struct LayoutButton {
  int type = 0;  // button index 0 to 12 (Normalbutton entries)
  std::string name;
  std::string tip;
  std::string picturePath;  // empty: no picture
  std::string url;
  int left = 0, top = 0;
  int frameCount = 4;       // 0, negative or absent in the file: 4
  uint32_t labelColor = 0;  // 0xFFrrggbb; 0: no label
  std::string confirmText;
};

inline constexpr int kLobbyPictureSlots = 5;
inline constexpr int kShopPictureSlots = 6;
inline constexpr int kActivitySlots = 40;

struct LayoutValues {
  std::string caption;
  int32_t gameId = 82;
  std::string backgroundPath;
  LayoutPicture front, info, lobby;
  std::array<LayoutTextArea, kTextAreaCount> textAreas;
  std::string progressBackPath, progressMidPath;
  int progressX = 0, progressY = 0;
  std::string browserUrl;  // empty: no browser
  LayoutRect browserRect;
  std::map<int, LayoutButton> buttons;     // by index; a repeated index keeps the later entry
  std::vector<LayoutButton> lobbyButtons;  // file order; buttons 13 to 16 use the first four

  std::string gameProgramPath;  // as written in the file
  std::string bulletinUrl;
  std::string lobbyIniUrl;
  std::array<std::string, kLobbyPictureSlots> lobbyPictureUrls;
  std::array<std::string, kLobbyPictureSlots> lobbyActivityUrls;
  std::string shopRecIniUrl;
  std::array<std::string, kShopPictureSlots> shopRecPictureUrls;
  std::string activityIniUrl;
  std::array<std::string, kActivitySlots> activityUrls;
  std::string packageExtension = ".xpack";
  std::string packageTypeId = "QUORL_PATCH_FILE";
  std::string fullPackageUrl;  // set: download the full client package instead of checking
};
