// The window's skin as the layout file describes it.
#pragma once

#include <string>

#include "launcher/app/layout_values.h"
#include "launcher/ui/window_skin.h"

// `programFolder` ends in a backslash; the spinner's frames are found there.
WindowSkin SkinFromLayout(const LayoutValues& values, const std::string& programFolder);
