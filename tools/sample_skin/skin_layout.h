// Where the sample layout (NewLauncherCfg.xml) puts every picture; each
// picture is painted at exactly its place's size so the window never scales
// it. Keep in step with the layout file.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace skin {

inline constexpr QSize kWindow{1280, 736};
inline constexpr int kWindowRadius = 16;

// Texts and the spinner sit at fixed window points; the places below leave
// those points on plain background.
inline constexpr QPoint kSpinnerAt{1191, 580};
inline constexpr QSize kSpinner{48, 48};
inline constexpr int kSpinnerFrames = 12;

inline constexpr QRect kTitleArea{0, 0, 1280, 80};
inline constexpr QRect kFront{24, 92, 772, 556};     // frame around the web page
inline constexpr QRect kBrowser{36, 104, 748, 532};  // kept free of buttons
inline constexpr QRect kLobby{812, 92, 444, 436};
inline constexpr QRect kLaunchArea{812, 544, 444, 104};
inline constexpr QRect kInfo{0, 652, 1280, 84};
inline constexpr QRect kProgress{100, 662, 1080, 12};

// Button frames (one frame's size) and their places.
inline constexpr QSize kCaptionButton{32, 32};
inline constexpr QSize kLinkButton{128, 40};
inline constexpr QSize kSmallButton{204, 40};
inline constexpr QSize kUpdateButton{340, 44};
inline constexpr QSize kLobbyCard{204, 308};
inline constexpr int kButtonFrames = 4;
inline constexpr int kLobbyFrames = 3;

}  // namespace skin
