// Which main view the program shows: the skinned window when this build has
// one and a display can be opened, otherwise the headless view.
#pragma once

#include <memory>

#include "launcher/app/layout_values.h"
#include "launcher/app/patch_app.h"
#include "launcher/ui/main_view.h"

// LAUNCHER_HEADLESS=1 in the environment: no window and no dialog, the
// status on standard error and every box answered by its default button.
bool HeadlessForced();

// Opens the display early (unless told to stay headless), so that the boxes
// of start-up are dialogs too.
void PrepareScreen();
std::unique_ptr<IMainView> MakeView(const CPatchApp& app, const LayoutValues& values);
