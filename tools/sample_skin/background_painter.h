// The window's background: its size is the window's, its rounded corners are
// transparent.
#pragma once

#include <QImage>

namespace skin {

QImage PaintBackground();

}  // namespace skin
