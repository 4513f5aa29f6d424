/*
 * Runs the downloader as a window that takes orders by message. FM_START_DOWNLOAD starts a
 * download thread, FM_STOP and WM_CLOSE stop it, and a one-second timer ends the program once the
 * launcher window a download named has gone. The thread reads the list, opens the log, aims the
 * Reporter at the launcher and runs a TransferSession. The session's pointer is shared under
 * sessionMutex_ so StopDownload can reach it from the window thread, while stopRequested_ covers a
 * stop that comes before the session exists.
 */
#include "tools/fetcher/fetcher_app.h"

#include "launcher/update/fetcher_contract.h"
#include "launcher/update/update_log.h"
#include "platform/fs.h"
#include "platform/message_loop.h"
#include "platform/path.h"
#include "tools/fetcher/delta_choice.h"
#include "tools/fetcher/fetch_list.h"
#include "tools/fetcher/fetcher_log.h"
#include "tools/fetcher/fetcher_settings.h"
#include "tools/fetcher/transfer_session.h"

namespace {

constexpr char kWindowClass[] = "FetcherWnd";
constexpr uint32_t kQuitWhenReported = platform::WM_USER + 1;
// Once a download has named the launcher: a launcher that has gone away ends
// the program, downloading or waiting for orders.
constexpr uintptr_t kWatchTimer = 1;
constexpr uint32_t kWatchIntervalMs = 1000;
constexpr uint32_t kLastReportsWaitMs = 30000;

// The settings file sits beside the program. If it is missing or cannot be read within 64 KiB, the
// defaults are used; notes from parsing are logged.
FetcherSettings ReadSettings() {
  const std::string program = platform::fs::ProgramPath();
  const size_t slash = program.rfind('\\');
  // When the program path has no backslash, the bare file name is used, relative to the working
  // folder.
  const std::string path =
      (slash == std::string::npos ? std::string() : program.substr(0, slash + 1)) + kSettingsFileName;
  std::string text;
  if (!platform::fs::IsFile(path) || !platform::fs::ReadWholeFile(path, text, 64 * 1024)) return {};
  std::string note;
  FetcherSettings settings = ParseFetcherSettings(text, &note);
  if (!note.empty()) FetcherLog("%s: %s", path.c_str(), note.c_str());
  return settings;
}

}  // namespace

FetcherApp::~FetcherApp() {
  // The download thread is joined first, because it reports through the reporter that is closed
  // next.
  StopDownload();
  if (reporter_) reporter_->Close();
  if (window_) platform::DestroyWindow(window_);
}

bool FetcherApp::Create() {
  window_ = platform::CreateWindow(kWindowClass, fetcher::kWindowTitle,
                                   [this](platform::WindowHandle, uint32_t m, platform::WParam w,
                                          platform::LParam l) { return Proc(m, w, l); });
  if (!window_) return false;
  // The reporter sends from this window; it has no target until a download or FM_STOP finds the
  // launcher.
  reporter_ = std::make_unique<Reporter>(window_);
  // The list reader's refusals belong in this program's diary.
  SetUpdateLogSink([](int, const std::string& text) { FetcherLog("%s", text.c_str()); });
  platform::SetTimer(window_, kWatchTimer, kWatchIntervalMs);
  return true;
}

int FetcherApp::Run() { return platform::RunMessageLoop(); }

platform::LResult FetcherApp::Proc(uint32_t message, platform::WParam wParam, platform::LParam) {
  switch (message) {
    case FM_START_DOWNLOAD:
      // Answered at once: the launcher's thread is not held for the download.
      if (downloading_) {
        FetcherLog("FM_START_DOWNLOAD while a download runs: ignored");
        return 0;
      }
      StartDownload();
      return 1;
    case FM_STOP:
      FetcherLog("FM_STOP");
      StopDownload();
      reporter_->DropPending();
      // With no target yet, because the stop came before any download read the list, the launcher
      // is looked up: first the window a download named, else the list's title.
      if (!reporter_->Target()) reporter_->SetTarget(launcher_ ? launcher_.load() : FindLauncher());
      reporter_->Message(FM_CLOSE_LAUNCHER);
      // Nobody closes a stopped downloader: it ends once the answer is out.
      platform::PostMessage(window_, kQuitWhenReported, 0, 0);
      return 1;
    case kQuitWhenReported:
      QuitWhenReported();
      return 0;
    case platform::WM_CLOSE:
      FetcherLog("WM_CLOSE");
      StopDownload();
      platform::PostQuitMessage(0);
      return 0;
    case platform::WM_TIMER:
      if (wParam == kWatchTimer && launcher_ && !platform::IsWindow(launcher_)) {
        FetcherLog("the launcher window is gone; stopping");
        StopDownload();
        platform::PostQuitMessage(0);
      }
      return 0;
    default:
      return 0;
  }
}

platform::WindowHandle FetcherApp::LauncherWindow(const std::string& title) const {
  if (title.empty()) return 0;
  const platform::WindowHandle found = platform::FindWindow(nullptr, title.c_str());
  // This program's own window may bear the list's title, and it is never taken as the launcher.
  return found == window_ ? 0 : found;
}

platform::WindowHandle FetcherApp::FindLauncher() const {
  // Stopped before a download read the list: the list still names the launcher.
  FetchList list;
  std::string why;
  return ReadFetchList(fetcher::kDownloadListPath, list, why) ? LauncherWindow(list.windowName) : 0;
}

void FetcherApp::QuitWhenReported() {
  // Messages keep being handled for up to 30 s so the reporter can deliver FM_CLOSE_LAUNCHER; the
  // program quits whether or not it became idle.
  platform::PumpMessagesUntil([this] { return reporter_->Idle(); }, kLastReportsWaitMs);
  platform::PostQuitMessage(0);
}

void FetcherApp::StartDownload() {
  if (thread_.joinable()) thread_.join();  // the previous run has ended
  {
    std::lock_guard<std::mutex> lock(sessionMutex_);
    // The flag is cleared under the lock, so a stop left from an earlier run cannot cancel this
    // one before its session exists.
    stopRequested_ = false;
  }
  // This is set before the thread starts, so a second FM_START_DOWNLOAD arriving at once is
  // ignored.
  downloading_ = true;
  thread_ = std::thread([this] {
    Download();
    downloading_ = false;
  });
}

void FetcherApp::StopDownload() {
  {
    std::lock_guard<std::mutex> lock(sessionMutex_);
    stopRequested_ = true;
    // The session is stopped while the lock is held. Download clears session_ under the same lock
    // before the local session is destroyed, so this call never reaches a destroyed object.
    if (session_) session_->Stop();
  }
  if (thread_.joinable()) thread_.join();
}

void FetcherApp::Download() {
  // One run over many files in few folders: each folder is read once to match names without case.
  platform::PathLookupScope paths;
  FetchList list;
  std::string why;
  if (!ReadFetchList(fetcher::kDownloadListPath, list, why)) {
    // With no list there is no stamp, so the log goes to the plain "Fetcher.log".
    OpenFetcherLog(FetcherLogPath(""));
    FetcherLog("download list \"%s\" %s; nothing to do", fetcher::kDownloadListPath, why.c_str());
    return;
  }
  OpenFetcherLog(FetcherLogPath(list.logTime));

  const platform::WindowHandle launcher = LauncherWindow(list.windowName);
  if (!launcher) FetcherLog("no window titled \"%s\": nobody hears the reports", list.windowName.c_str());
  // From here on the watch timer checks this window; when it is zero, the timer does nothing.
  launcher_ = launcher;
  reporter_->SetTarget(launcher);

  const FetcherSettings settings = ReadSettings();
  TransferSession::Options options;
  options.speedLimitBytes = settings.speedLimitKiB * 1024;
  options.pace = settings.pace;
  // An empty launcher folder makes the delta index and the installed list paths relative to the
  // working folder.
  TransferSession session(list, options, *reporter_, ChooseDeltasFromFiles(list, std::string()));
  {
    std::lock_guard<std::mutex> lock(sessionMutex_);
    // A stop that came before this point found no session to stop, so it is honoured here, before
    // any report is sent.
    if (stopRequested_) return;
    session_ = &session;
  }
  reporter_->Message(FM_DOWNLOAD_STARTED);
  bool leftovers = false;
  // Any update file, part or delta part left by an earlier run makes FM_RESUME_CHECK go out once,
  // before the session runs.
  for (const FetchItem& item : list.items)
    leftovers = leftovers || platform::fs::Exists(item.target) || platform::fs::Exists(item.part) ||
                platform::fs::Exists(item.target + fetcher::kDeltaPartSuffix);
  if (leftovers) reporter_->Message(FM_RESUME_CHECK);
  if (list.refused > 0) FetcherLog("%zu entries of the list refused", list.refused);

  const TransferSession::End end = session.Run();
  {
    std::lock_guard<std::mutex> lock(sessionMutex_);
    session_ = nullptr;
  }
  // A stopped run sends no final message.
  if (end == TransferSession::End::kStopped) return;
  // Refused entries fail the run even when every item came; for example, 10 File elements with 1
  // refused and 9 fetched give FM_DOWNLOAD_FAILED.
  const bool done = end == TransferSession::End::kAllFetched && list.refused == 0;
  FetcherLog("%s", done ? "FM_DOWNLOAD_DONE" : "FM_DOWNLOAD_FAILED");
  reporter_->Message(done ? FM_DOWNLOAD_DONE : FM_DOWNLOAD_FAILED);
}
