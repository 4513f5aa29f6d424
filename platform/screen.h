// The display: whether there is one, and the loop that serves it together
// with the calling thread's window messages (message_loop.h). While a screen
// is open, message boxes become real dialogs.
#pragma once

#include <string>

#include "platform/canvas.h"

namespace platform {

// Connects to the display once per process; false when there is none (a
// headless system, said nothing about) or it cannot be reached (one log line). Pictures and canvases work
// without it (offscreen). A screen nobody looks at (a test's offscreen one) keeps boxes on standard error and
// ChooseOpenFile answers false there.
bool OpenScreen();
bool ScreenOpen();

// Serves the screen's events and the calling thread's window messages and
// timers until PostQuitMessage; returns its code. Modal dialogs opened by a
// message handler keep serving both. PostQuitMessage ends every loop of the
// thread that is running, modal dialogs' included (as the quit message does on
// its way out through them); loops started afterwards run normally.
int RunScreenMessageLoop();

// An open-file dialog; false when the player chose nothing (`path` is then
// empty). `filter` is the target system's form "Text (*.x)|*.x||"; the
// default extension is added to a name typed without one.
bool ChooseOpenFile(const std::string& defaultExtension, const std::string& filter, std::string& path);

// Saves what the screen shows in `area` as a PNG; false without a screen or
// when the file cannot be written.
bool GrabScreen(const Rect& area, const std::string& path);

}  // namespace platform
