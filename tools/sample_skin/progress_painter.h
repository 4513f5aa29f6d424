// The progress bar's two pictures and the unpacking spinner's frames.
#pragma once

#include <QImage>
#include <vector>

namespace skin {

QImage PaintProgressBack();
// The fill: its right end is the bright head, since the launcher draws the
// right-most part of it at the bar's left as the bar fills.
QImage PaintProgressMid();
// The twelve frames, opaque: BMP keeps no alpha, so each frame carries the
// piece of `background` it covers at the spinner's window point.
std::vector<QImage> PaintSpinnerFrames(const QImage& background);

}  // namespace skin
