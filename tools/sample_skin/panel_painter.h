// The three decorative pictures, each the size of its place in the layout:
// the frame around the web page, the band under the bar and the texts, and
// the lobby panel that holds the lobby cards and the link buttons.
#pragma once

#include <QImage>

namespace skin {

QImage PaintFront();
QImage PaintInfo();
QImage PaintLobby();

}  // namespace skin
