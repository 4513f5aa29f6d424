/*
 * Runs start-up in order: it checks that the program folder is writable and moves into it, parses
 * the command line, checks for a running client and another launcher, prepares the download
 * library, resumes a full package, applies a pending self-update, and cleans PatchTemp. Start
 * stops at the first refusal and records the reason in stop_. InitInstance then loads the layout
 * file, registers the package file type and hands the window to run_. The instance mutex is held
 * until the window returns.
 */
#include "launcher/app/patch_app.h"

#include <thread>

#include "common/launcher_log.h"
#include "launcher/app/app_texts.h"
#include "launcher/app/game_start.h"
#include "launcher/app/self_update_apply.h"
#include "launcher/transfer/inet_download.h"
#include "launcher/update/full_package_journal.h"
#include "launcher/update/patch_temp_leftovers.h"
#include "platform/clock.h"
#include "platform/elevation.h"
#include "platform/file_association.h"
#include "platform/fs.h"
#include "platform/message_box.h"

CPatchApp::CPatchApp(MainWindowRun run, Options options)
    : run_(std::move(run)), options_(std::move(options)) {}

// Cuts at the first dot: "launcher.v2.exe" gives "launcher". A name without a dot is kept whole.
std::string CPatchApp::ProgramName() const { return programFileName_.substr(0, programFileName_.find('.')); }

// Returns false on every path. The outcome is read from stop_ and exitCode_.
bool CPatchApp::InitInstance(const std::vector<std::string>& argv) {
  if (Start(argv)) {
    MainWindowStart window;
    window.launchMode = launchMode_;
    // A layout error skips the association and the window, and the process exits with
    // kLayoutErrorExitCode.
    if (!LoadLayout(LayoutFilePath(programFolder_, channelTag_), programFolder_, window.layout)) {
      stop_ = Stop::LayoutError;
      exitCode_ = kLayoutErrorExitCode;
    } else {
      RegisterPackageAssociation(window.layout.values);
      if (run_) run_(*this, window);
    }
  }
  instanceMutex_.Release();
  return false;
}

// Everything before the layout file; false when start-up stops.
bool CPatchApp::Start(const std::vector<std::string>& argv) {
  // Splits at the last backslash: "C:\\G\\launcher.exe" gives folder "C:\\G\\" and file
  // "launcher.exe".
  programPath_ = options_.programPath.empty() ? platform::fs::ProgramPath() : options_.programPath;
  const size_t slash = programPath_.rfind('\\');
  programFolder_ = slash == std::string::npos ? std::string() : programPath_.substr(0, slash + 1);
  programFileName_ = programPath_.substr(slash == std::string::npos ? 0 : slash + 1);

  // Checked before anything is read or written there.
  if (!platform::CanWriteFolder(programFolder_)) {
    platform::ShowMessageBox(app_texts::kNeedAdministrator, app_texts::kWarningTitle);
    stop_ = Stop::NotElevated;
    return false;
  }
  // Later relative paths, such as ".\\Config\\Bulletin.txt", then resolve inside the program
  // folder.
  if (!programFolder_.empty()) platform::fs::SetCurrentDir(programFolder_);

  const CommandLine commandLine = ParseCommandLine(argv);
  launchMode_ = commandLine.launchMode;
  arguments_ = commandLine.arguments;
  channelTag_ = commandLine.channelTag;
  repair_ = commandLine.repair;
  for (const std::string& tag : commandLine.refusedTags) {
    LauncherLog("channel tag %s refused: it names a path", tag.c_str());
  }
  // A client window still open after the wait is logged only, and start-up goes on.
  if (commandLine.waitForClient && !WaitClientWindowClosed(options_.clientWaitMs)) {
    LauncherLog("game client window still open after %u ms; going on", options_.clientWaitMs);
  }

  // Check-version runs skip the client and instance checks, so they can run beside a launcher.
  if (launchMode_ != kLaunchCheckVersion) {
    if (IsClientRunning()) {
      LauncherLog("game client is running; launcher not started");
      platform::ShowMessageBox(app_texts::kCloseClientFirst, ProgramName());
      stop_ = Stop::ClientRunning;
      return false;
    }
    if (!AcquireInstanceMutex()) {
      LauncherLog("another launcher is running; this one ends");
      stop_ = Stop::AnotherInstance;
      return false;
    }
  }

  {
    // The download library's set-up runs during the wait instead of after
    // it, where the lobby content and the update check would wait for it.
    std::thread prepare(&CINetDownLoad::PrepareLibrary);
    // The pause lasts selfUpdateDelayMs in any case. The join waits longer only when the
    // preparation outlasts it.
    platform::SleepMs(options_.selfUpdateDelayMs);
    prepare.join();
  }
  // Before the layout and the installed lists are read, and before a new
  // launcher the package brought is put in place.
  if (launchMode_ != kLaunchCheckVersion) full_package_journal::Resume(programFolder_);
  // The restart line repeats this run's path argument, other arguments and mode, for when the
  // self-update restarts the program.
  const std::string restart = BuildRestartCommandLine(FirstPathArgument(), OtherArguments(), ModeOption());
  switch (ApplyPendingSelfUpdate(programFileName_, programPath_, restart,
                                 InstalledProgramDigest(programFolder_, programFileName_))) {
    case SelfUpdateOutcome::Continue:
      break;
    case SelfUpdateOutcome::Restarted:
      stop_ = Stop::SelfReplaced;
      return false;
    case SelfUpdateOutcome::DeleteFailed:
    case SelfUpdateOutcome::CopyFailed:
      stop_ = Stop::SelfUpdateFailed;
      return false;
  }

  // A check-version launcher may run beside one that is using PatchTemp.
  if (launchMode_ != kLaunchCheckVersion) CleanPatchTempLeftovers();
  if (!channelTag_.empty()) CopyChannelLoginSettings();
  return true;
}

void CPatchApp::CleanPatchTempLeftovers() const {
  const LeftoverPlan plan = PlanLeftoverCleanup(programFolder_);
  // With nothing to delete, nothing is logged.
  if (plan.deleted.empty()) return;
  const size_t failed = ApplyLeftoverCleanup(plan);
  LauncherLog(
      "PatchTemp: %zu files of earlier runs removed, %zu not removable, %zu kept for the unfinished "
      "download",
      plan.deleted.size() - failed, failed, plan.kept.size());
}

bool CPatchApp::AcquireInstanceMutex() {
  // Example: instanceAttempts 3 tries Create up to three times, with two pauses between.
  for (int attempt = 1;; ++attempt) {
    switch (instanceMutex_.Create(kInstanceMutexName)) {
      case platform::NamedMutex::Result::Created:
        return true;
      case platform::NamedMutex::Result::Failed:
        // Without the runtime folder there is nothing to guard with.
        LauncherLog("instance mutex unavailable; running unguarded");
        return true;
      case platform::NamedMutex::Result::AlreadyExists:
        break;
    }
    if (attempt >= options_.instanceAttempts) return false;
    platform::SleepMs(options_.instanceRetryMs);
  }
}

void CPatchApp::CopyChannelLoginSettings() const {
  // Example: tag "ch1" copies "<folder>ch1" + kLoginSettingsName over "<folder>" +
  // kLoginSettingsName. A failed copy is logged only.
  const std::string from = programFolder_ + channelTag_ + kLoginSettingsName;
  if (!platform::fs::CopyFile(from, programFolder_ + kLoginSettingsName, false)) {
    LauncherLog("channel login settings %s not copied", from.c_str());
  }
}

void CPatchApp::RegisterPackageAssociation(const LayoutValues& values) const {
  platform::FileAssociation association;
  // Empty layout values fall back to the same values LayoutValues starts with.
  association.extension = values.packageExtension.empty() ? ".xpack" : values.packageExtension;
  association.typeId = values.packageTypeId.empty() ? "QUORL_PATCH_FILE" : values.packageTypeId;
  association.description = app_texts::kPackageAssociation;
  association.program = programPath_;
  association.icon = programPath_;
  if (!platform::RegisterFileAssociation(association)) {
    LauncherLog("package association for %s not registered", association.extension.c_str());
  }
}
