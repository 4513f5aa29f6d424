// The end of the chain: installation, finalising, the game's start or the
// new launcher's, and the messages other programs send.
#include "common/launcher_log.h"
#include "common/tstring.h"
#include "launcher/app/command_line.h"
#include "launcher/app/game_start.h"
#include "launcher/app/patch_dlg.h"
#include "launcher/app/patch_dlg_texts.h"
#include "launcher/update/launcher_messages.h"
#include "launcher/update/string_table.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace texts = patch_dlg_texts;

namespace {

// The common text for this file's Report calls.
constexpr char kReportText[] = "Launcher.exe";

}  // namespace

// Returns true for each message of the finishing chain and false for any other.
bool CPatchDlg::HandleFinishMessage(uint32_t message, platform::WParam, platform::LParam lParam) {
  switch (message) {
    // A finished update goes straight on to LM_FINISH, which starts the game or the new launcher.
    case LM_UPDATE_COMPLETE:
      SetStatus(StringTable::Text("UPDATE_COMPLETE"));
      SendSelf(LM_FINISH);
      return true;
    case LM_FINISH:
      OnFinish();
      return true;
    case LM_LOCK_CLOSE:
      SetButton(1, ButtonState::Disabled);
      return true;
    case LM_RESTART_LAUNCHER:
      OnRestartLauncher();
      return true;
    case LM_INSTALL_CLIENT_FILES:
      Report(kReportText, 3240);
      StartInstallClientFiles();
      SetStatus(texts::kInstallingFiles);
      // OnInstallDone subtracts this from the tick count to get installTime_.
      installStart_ = platform::TickCount();
      return true;
    case LM_INSTALL_DONE:
      OnInstallDone();
      return true;
    case LM_FINALISE:
      StartCleanup();
      return true;
    case LM_UPDATE_SUCCEEDED:
      LauncherLog("%s", texts::kUpdateSucceeded);
      SetTotalProgress(1.0);
      SendPlatformResult(true);
      // Under launchMode 2 the run stops after reporting success. Every other mode goes on to
      // LM_FINISH.
      if (settings_.launchMode != 2) SendSelf(LM_FINISH);
      return true;
    case LM_CLOSE:
      Close();
      return true;
    case LM_START_HANDPATCH:
      OnStartHandpatch();
      return true;
    case LM_REPAIR_DONE:
      // The box appears only when lParam is nonzero.
      if (lParam != 0) view_.ShowMessage(texts::kRepairComplete, settings_.programName);
      return true;
    case LM_INSTALL_FAILED:
      SetTotalProgress(1.0);
      SetStatus(texts::kInstallFailed);
      SendPlatformResult(false);
      // After a failed install the window asks for the organise step to be enabled and leaves the
      // busy state.
      SendSelf(LM_ENABLE_ORGANISE);
      SetBusy(false);
      Report(kReportText, 3241);
      return true;
    case LM_LAUNCHER_UPDATE_FAILED:
      SetTotalProgress(1.0);
      SetStatus(texts::kLauncherUpdateFailed);
      SendPlatformResult(false);
      SetBusy(false);
      return true;
    default:
      return false;
  }
}

// LM_FINALISE starts the clean-up stage through StartCleanup.
void CPatchDlg::OnInstallDone() {
  SetTotalProgress(1.0);
  installTime_ = platform::TickCount() - installStart_;
  SendSelf(LM_FINALISE);
  SetStatus(texts::kInstallComplete);
  _tstringA report;
  report.Format(1, "Launcher.exe,time=%us", installTime_ / 1000);
  Report(report, 3249);
  const double megabytes =
      (static_cast<double>(engine_.GetLauncherBytes()) + engine_.GetClientBytes()) / 1048576.0;
  // For example, 4000 ms for the launcher, 60000 ms downloading and 20000 ms installing report
  // "time=84s".
  const uint32_t totalMs = engine_.GetLauncherDownloadTime() + downloadTime_ + installTime_;
  report.Format(3, "Launcher.exe,LatestVersion=%s,size=%.2fMB,time=%us,", engine_.GetLatestVersion().c_str(),
                megabytes, totalMs / 1000);
  Report(report, 3299);
}

void CPatchDlg::OnFinish() {
  // A replaced launcher is started with an empty mode option. Otherwise the game starts, with an
  // empty program path when there is no layout. The window closes in both cases, even when the
  // start fails.
  if (engine_.LauncherReplaced()) {
    // A part holding a blank is quoted, so the new launcher gets it whole.
    const std::string line = BuildRestartCommandLine(settings_.packagePath, settings_.otherArguments, "");
    LauncherLog("%s", line.c_str());
    if (!StartNewLauncher(line)) SetStatus(texts::kRestartFailed);
    Close();
    return;
  }
  StartGame(settings_.layout ? settings_.layout->values.gameProgramPath : std::string(),
            settings_.otherArguments, settings_.programName);
  Close();
}

// Unlike OnFinish, this passes settings_.modeOption, and a failed start shows a box instead of
// only setting the status.
void CPatchDlg::OnRestartLauncher() {
  const std::string line =
      BuildRestartCommandLine(settings_.packagePath, settings_.otherArguments, settings_.modeOption);
  LauncherLog(texts::kRestartingNewLauncher, line.c_str());
  if (!StartNewLauncher(line)) view_.ShowMessage(texts::kRestartFailed, settings_.programName);
  Close();
}

bool CPatchDlg::StartNewLauncher(const std::string& commandLine) {
  platform::Process process;
  // The command line is split into separate arguments; the final false is what StartHidden passes
  // as true.
  if (process.Start(settings_.newLauncherPath, platform::SplitCommandLine(commandLine), false)) return true;
  LauncherLog("%s could not be started", settings_.newLauncherPath.c_str());
  return false;
}

bool CPatchDlg::StartHidden(const std::string& program) {
  platform::Process process;
  // The program starts with no arguments.
  return process.Start(program, {}, true);
}

void CPatchDlg::OnStartHandpatch() {
  const char* program = "Handpatch.exe";
  // A failed start is shown in the status, both logs and a box titled "ERROR".
  if (!StartHidden(program)) {
    _tstringA text;
    text.Format(1, texts::kProgramMissing, program);
    SetStatus(text);
    LauncherLog("%s", text.c_str());
    engine_.SetLog(CUpdateModule::kLogFile, "%s", text.c_str());
    view_.ShowMessage(text, "ERROR");
  }
  // Waits one second whether or not the program started.
  platform::SleepMs(1000);
}
