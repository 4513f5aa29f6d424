// The launcher program: start-up, then the main window conducting the update
// until it closes. With a display the window is the skinned one; without one,
// or with LAUNCHER_HEADLESS=1 in the environment, it is the headless view on
// standard error. LAUNCHER_SNAPSHOTS names a folder where the window saves
// its picture at each stage (stage_snapshots.h).
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/launcher_log.h"
#include "launcher/app/headless_view.h"
#include "launcher/app/patch_app.h"
#include "launcher/app/patch_dlg.h"
#include "launcher/app/window_skin_from_layout.h"
#include "launcher/ui/windowed_view.h"
#include "launcher/update/update_module.h"
#include "platform/path.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace {

bool ForcedHeadless() {
  const char* value = std::getenv("LAUNCHER_HEADLESS");
  return value && *value && std::strcmp(value, "0") != 0;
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

void RunMainWindow(CPatchApp& app, MainWindowStart& window) {
  std::unique_ptr<IMainView> view = MakeView(app, window.layout.values);
  PatchDlgSettings settings;
  settings.launchMode = window.launchMode;
  settings.layout = &window.layout;
  settings.programName = app.ProgramName();
  settings.packagePath = app.FirstPathArgument();
  settings.otherArguments = app.OtherArguments();
  settings.modeOption = app.ModeOption();
  settings.modulePath = app.ProgramPath();
  CPatchDlg dlg(*view, *CUpdateModule::Current(), std::move(settings));
  dlg.DoModal();
}

}  // namespace

int main(int argc, char** argv) {
  // Arguments arrive in the system's encoding; the launcher works in GBK.
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(platform::text::Utf8ToAnsi(argv[i]));
  // Early, so that the boxes of start-up are dialogs too.
  if (!ForcedHeadless()) platform::OpenScreen();
  CPatchApp app(RunMainWindow);
  app.InitInstance(arguments);
  return app.ExitCode();
}
