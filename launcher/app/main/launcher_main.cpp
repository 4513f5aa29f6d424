// The launcher program: start-up, then the main window conducting the update
// until it closes (view_choice.h says which window).
#include <memory>
#include <string>
#include <vector>

#include "launcher/app/main/view_choice.h"
#include "launcher/app/patch_app.h"
#include "launcher/app/patch_dlg.h"
#include "launcher/update/update_module.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/text.h"

namespace {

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
  // The platform's modes report versions; repairing is the player's choice.
  settings.repair = app.Repair() && window.launchMode == kLaunchNormal;
  CPatchDlg dlg(*view, *CUpdateModule::Current(), std::move(settings));
  dlg.DoModal();
}

}  // namespace

int main(int argc, char** argv) {
  platform::UseParentConsole();
  // Arguments arrive in the system's encoding; the launcher works in GBK.
  std::vector<std::string> arguments;
  for (const std::string& native : platform::NativeArguments(argc, argv))
    arguments.push_back(platform::text::Utf8ToAnsi(native));
  PrepareScreen();
  CPatchApp app(RunMainWindow);
  app.InitInstance(arguments);
  return app.ExitCode();
}
