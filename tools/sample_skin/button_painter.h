// The button strips: one frame per look (normal, hover, pressed, disabled;
// the lobby cards have the first three), side by side. Labels are drawn by
// the launcher at (left + 33, top + 12), so label buttons keep their left
// 33 pixels for an icon and carry no text.
#pragma once

#include <QImage>

namespace skin {

QImage PaintCloseStrip();
QImage PaintMinimiseStrip();
QImage PaintLinkStrip();
QImage PaintSmallStrip();
QImage PaintUpdateStrip();
QImage PaintCancelStrip();
// `which`: 0 the activity card, 1 the shop card.
QImage PaintLobbyCard(int which);

}  // namespace skin
