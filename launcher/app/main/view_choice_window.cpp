// With a display the window is the skinned one; without one, or with
// LAUNCHER_HEADLESS=1 in the environment, it is the headless view on standard
// error. LAUNCHER_SNAPSHOTS names a folder where the window saves its picture
// at each stage (stage_snapshots.h).
#include <cstdlib>

#include "common/launcher_log.h"
#include "launcher/app/headless_view.h"
#include "launcher/app/main/view_choice.h"
#include "launcher/app/window_skin_from_layout.h"
#include "launcher/ui/windowed_view.h"
#include "platform/path.h"
#include "platform/screen.h"

void PrepareScreen() {
  if (!HeadlessForced()) platform::OpenScreen();
}

std::unique_ptr<IMainView> MakeView(const CPatchApp& app, const LayoutValues& values) {
  if (platform::ScreenOpen()) {
    const char* snapshots = std::getenv("LAUNCHER_SNAPSHOTS");
    auto window = std::make_unique<CWindowedView>(
        SkinFromLayout(values, app.ProgramFolder()), values.caption, nullptr, CProgressSpinner::Clock(),
        snapshots && *snapshots ? platform::FromNativePath(snapshots) : std::string());
    if (window->Usable()) return window;
    LauncherLog("the skinned window cannot be shown; the launcher runs headless");
  }
  return std::make_unique<CHeadlessView>();
}
