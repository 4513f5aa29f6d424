// The launcher program: start-up runs in full; the main window that conducts
// the update is not built yet, so its place is taken by a stand-in that
// reports what start-up handed it and returns at once.
#include <cstdio>
#include <string>
#include <vector>

#include "common/launcher_log.h"
#include "launcher/app/patch_app.h"
#include "platform/text.h"

namespace {

// Stand-in for the main window until the window controller lands.
void RunMainWindowPlaceholder(CPatchApp& app, MainWindowStart& window) {
  const LayoutValues& values = window.layout.values;
  LauncherLog("main window not built yet: launch mode %d, layout %s, caption \"%s\", game id %d; ending",
              window.launchMode, window.layout.path.c_str(), values.caption.c_str(), values.gameId);
  std::fprintf(stderr,
               "launcher: start-up done (launch mode %d, layout %s, arguments \"%s\"); the main window is "
               "not built yet, so this run ends here\n",
               window.launchMode, platform::text::AnsiToUtf8(window.layout.path).c_str(),
               platform::text::AnsiToUtf8(app.OtherArguments()).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // Arguments arrive in the system's encoding; the launcher works in GBK.
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(platform::text::Utf8ToAnsi(argv[i]));
  CPatchApp app(RunMainWindowPlaceholder);
  app.InitInstance(arguments);
  return app.ExitCode();
}
