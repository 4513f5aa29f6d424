// The launcher's self-update: the published launcher list, the comparison
// with the installed one, the download of the changed files and their
// installation. The stages loop (list, compare, download, install, list
// again) until nothing changes, then hand over to the client update.
#include "common/launcher_log.h"
#include "common/usage_report.h"
#include "launcher/archive/update_file.h"
#include "launcher/transfer/url_for_log.h"
#include "launcher/update/file_list_compare.h"
#include "launcher/update/file_list_merge.h"
#include "launcher/update/launcher_install.h"
#include "launcher/update/launcher_messages.h"
#include "launcher/update/launcher_update_texts.h"
#include "launcher/update/string_table.h"
#include "launcher/update/update_module.h"
#include "launcher/update/update_paths.h"
#include "platform/clock.h"
#include "platform/fs.h"

namespace {

namespace texts = launcher_update_texts;

constexpr char kReportText[] = "Launcher.exe";
constexpr char kLauncherProgram[] = "launcher.exe";
// The running program is never overwritten: the window restarts through this copy.
constexpr char kNewCopySuffix[] = ".new";
constexpr char kPackedSuffix[] = ".gz";

void ClearReadOnly(const std::string& path) {
  if (platform::fs::Exists(path) && platform::fs::IsReadOnly(path)) platform::fs::SetNormal(path);
}

}  // namespace

// Builds the list URL from the probed release number, e.g. latest "57" turns
// "...\LauncherFileList.xml" into "...\LauncherFileList_57.xml". In package mode nothing is
// fetched here, not even the delta index, and the stage goes straight to verification.
void CUpdateModule::FetchLauncherListThread() {
  CUpdateModule* engine = Current();
  _tstringA url = engine->RemoteUrl("Bin\\LauncherCfg\\LauncherFileList.xml");
  const _tstringA& latest = engine->latestNumber_;
  // Cutting at the last '.' removes only the extension, so the number goes before ".xml" whatever
  // the folder names hold.
  if (!latest.empty() && latest != "0")
    url = url.Left(static_cast<size_t>(url.ReverseFind('.'))) + "_" + latest + ".xml";
  const _tstringA target = engine->patchTempPath_ + update_paths::kLauncherFileListName;

  // With a release key, AcceptReleaseLists fetches and checks both the launcher list and the
  // client list. On failure it has already refused the release and sent the message, so this stage
  // only returns.
  if (!engine->packageMode_ && engine->releaseKeyPresent_) {
    SendUsageReport(kReportText, 3110);
    if (!engine->AcceptReleaseLists(target)) return;
    SendUsageReport(kReportText, 3119);
  } else if (!engine->packageMode_) {
    SendUsageReport(kReportText, 3110);
    if (engine->DownloadFile(url, "", "", "", target, true) == 0) {
      engine->SetLogText(kLogWindow, FormatTableText("DOWNLOADED_ERROR", UrlForLog(url)));
      engine->Send(LM_LAUNCHER_LIST_FAILED);
      engine->CloseModuleLog();
      SendUsageReport(kReportText, 3111);
      return;
    }
    SendUsageReport(kReportText, 3119);
  }
  // Fetched only after the list is accepted, so LauncherFileFromDelta can read the index during
  // the download stage.
  if (!engine->packageMode_) engine->FetchDeltaIndex();
  engine->Send(LM_VERIFY_LAUNCHER_FILES);
}

// Runs on every pass of the launcher loop, so the byte counters and the change list are reset
// before anything is added.
void CUpdateModule::CompareLauncherFileList() {
  SendUsageReport(kReportText, 3120);
  totalBytes_ = 0;
  launcherBytes_ = 0;
  launcherChanges_.clear();
  FileEntryList published;
  if (!ReadFileList(patchTempPath_ + update_paths::kLauncherFileListName, published,
                    Verified(verified_.launcherList))) {
    SendUsageReport(kReportText, 3121);
    Send(LM_LAUNCHER_LIST_BAD);
    return;
  }
  // Names that LauncherPathsOf rejects are left out of the sizes as well as the change list, so
  // progress totals count only files that will be fetched.
  for (FileEntry& entry : ChangedEntries(std::move(published), launcherMap_)) {
    LauncherEntryPaths paths;
    if (!LauncherPathsOf(entry.name, paths)) {
      SetLog(kLogFile, "LauncherFileList: %s is not in the launcher folder, skipped", entry.name.c_str());
      continue;
    }
    totalBytes_ += entry.size;
    launcherBytes_ += entry.size;
    launcherChanges_.push_back(std::move(entry));
  }
  SendUsageReport(kReportText, 3129);
  Send(LM_DOWNLOAD_LAUNCHER_FILES);
}

// An empty change list means the launcher is current. This is the only way out of the loop into
// the client update.
void CUpdateModule::StartLauncherDownload() {
  if (launcherChanges_.empty()) {
    Send(LM_PREPARE_CLIENT_DOWNLOAD);
    return;
  }
  if (!StartStage(&CUpdateModule::DownloadLauncherFilesThread)) {
    SetLog(kLogFile | kLogWindow, "the launcher download could not be started");
    Send(LM_LAUNCHER_UPDATE_FAILED);
  }
}

// Each changed file is tried in turn: the packed copy in package mode, a delta, the whole file by
// MD5, then the whole file by path with ".gz". An entry whose tries all fail gets selected = 0,
// which the install stage counts as a failure.
void CUpdateModule::DownloadLauncherFilesThread() {
  CUpdateModule* engine = Current();
  engine->downloadedLauncherBytes_ = 0;
  SendUsageReport(kReportText, 3130);
  const uint32_t started = platform::TickCount();

  for (FileEntry& entry : engine->launcherChanges_) {
    LauncherEntryPaths paths;
    if (!LauncherPathsOf(entry.name, paths)) {  // refused by the comparison already
      entry.selected = 0;
      continue;
    }
    const _tstringA temporary = engine->patchTempPath_ + paths.relative;
    if (engine->packageMode_) {
      // The package brought the file; an unpacked copy already there wins.
      const std::string packed = temporary + kPackedSuffix;
      if (platform::fs::Exists(packed)) {
        platform::fs::CopyFile(packed, temporary, true);
        platform::fs::DeleteFile(packed);
      }
      continue;
    }
    // Returns the delta's size, or zero on any failure, so a zero falls through to the whole-file
    // download.
    if (const uint32_t fetched = engine->LauncherFileFromDelta(entry, temporary)) {
      engine->downloadedLauncherBytes_ += fetched;
      engine->SetLog(kLogWindow, texts::kDownloaded, entry.md5.c_str());
      continue;
    }
    // The server keeps whole files under their content MD5, e.g. paths.folder followed by the
    // entry's md5 text.
    const _tstringA byDigest = engine->RemoteUrl((paths.folder + entry.md5).c_str());
    const uint32_t size = engine->DownloadFile(byDigest, "", "", "", temporary, true);
    if (size != 0) {
      engine->downloadedLauncherBytes_ += size;
      engine->SetLog(kLogWindow, texts::kDownloaded, entry.md5.c_str());
      continue;
    }
    SendUsageReport(kReportText, 3131);
    engine->SetLog(kLogWindow, texts::kDownloadFailed, entry.md5.c_str());
    // A second whole-file try by path uses the packed name, e.g. paths.relative + ".gz".
    const _tstringA byPath = engine->RemoteUrl((paths.relative + kPackedSuffix).c_str());
    if (engine->DownloadFile(byPath, "", "", "", temporary, true) == 0) {
      SendUsageReport(kReportText, 3132);
      entry.selected = 0;
      engine->SetLog(kLogWindow, texts::kDownloadFailed, entry.md5.c_str());
    }
  }

  // The report uses the published sizes in launcherBytes_, not the bytes actually fetched, so a
  // delta or package run reports the full size.
  const uint32_t bytes = engine->launcherBytes_;
  LauncherLog(texts::kFilesUpdated, static_cast<int>(engine->launcherChanges_.size()), bytes);
  // Unsigned subtraction stays correct when the tick count wraps between the two readings.
  const uint32_t elapsedMs = platform::TickCount() - started;
  engine->launcherDownloadMs_ += elapsedMs;
  const uint32_t seconds = elapsedMs / 1000;
  // Under a second counts as one for the speed.
  const uint32_t speed = bytes / 1024 / (seconds == 0 ? 1 : seconds);
  _tstringA report;
  report.Format(3, "Launcher.exe,size=%.2fMB,time=%us,speed=%ukb/s", static_cast<double>(bytes) / 1048576.0,
                seconds, speed);
  SendUsageReport(report, 3139);
  engine->Send(LM_INSTALL_LAUNCHER_FILES);
}

// AcceptLauncherDownloads runs before anything is written. On a digest mismatch it refuses the
// release, empties PatchTemp and sends the message itself.
void CUpdateModule::InstallLauncherFilesThread() {
  CUpdateModule* engine = Current();
  if (!engine->AcceptLauncherDownloads()) return;
  bool restart = false;
  bool allInstalled = true;
  UpdateFile file;
  for (FileEntry& entry : engine->launcherChanges_) {
    if (!entry.selected) {
      allInstalled = false;  // its download failed
      continue;
    }
    LauncherEntryPaths paths;
    if (!LauncherPathsOf(entry.name, paths)) {
      entry.selected = 0;
      continue;
    }
    const _tstringA temporary = engine->patchTempPath_ + paths.relative;
    _tstringA target = engine->launcherFolder_ + paths.targetName;
    // Cleared on the program itself too: the restarted copy must be able to
    // delete it.
    ClearReadOnly(target);
    // For "launcher.exe", the new file is written as launcherFolder_ + "launcher.exe.new", and the
    // running program is left untouched.
    const bool isProgram = paths.targetName == kLauncherProgram;
    if (isProgram) {
      target += kNewCopySuffix;
      ClearReadOnly(target);
    }
    if (!platform::fs::IsFile(temporary)) {
      engine->SetLog(kLogFile, "%s was not fetched", temporary.c_str());
      entry.selected = 0;
      allInstalled = false;
      continue;
    }
    // InstallLauncherFile replaces this text with its own reason when it fails. The default stays
    // only when ReadUpdateFile fails.
    std::string why = "it is shorter than its 4-byte size or cannot be read";
    const bool installed = ReadUpdateFile(temporary, file) == UpdateFileRead::kOk &&
                           InstallLauncherFile(target, file.stored, file.uncompressedSize,
                                               engine->launcherFolder_ + update_paths::kGameRootPrefix, &why);
    if (!installed) {
      engine->SetLog(kLogWindow, texts::kInstallFailed, target.c_str());
      engine->SetLog(kLogFile, "%s: %s", temporary.c_str(), why.c_str());
      // Not recorded as installed, so the next pass fetches it again.
      entry.selected = 0;
      allInstalled = false;
      continue;
    }
    // Only a copy actually written can be restarted through.
    if (isProgram) restart = true;
  }

  // Saved even after failures, so the files already installed are not fetched again on the next
  // pass.
  if (!SaveLauncherFileList(engine->launcherChanges_, engine->launcherMap_, engine->launcherFolder_))
    engine->SetLog(kLogFile, "LauncherCfg\\LauncherFileList.xml could not be saved");
  engine->SetLogText(kLogWindow, texts::kListUpdated);
  // A restart comes before the failure count, so a pass that wrote the new program does not count
  // as failed.
  if (restart) {
    engine->SetLogText(kLogWindow, texts::kMustRestart);
    engine->Send(LM_RESTART_LAUNCHER);
    return;
  }
  // Only failing passes raise the counter. With a bound of 3, the third failing pass ends the
  // update.
  if (!allInstalled && ++engine->launcherFailedPasses_ >= kLauncherPassBound) {
    engine->SetLog(kLogFile | kLogWindow, "launcher files still not installed after %d passes, giving up",
                   kLauncherPassBound);
    engine->Send(LM_LAUNCHER_UPDATE_FAILED);
    engine->CloseModuleLog();
    return;
  }
  // Starts the loop again from the list fetch, which finds fewer changes after each pass that
  // installed something.
  engine->Send(LM_CHECK_LAUNCHER);
}
