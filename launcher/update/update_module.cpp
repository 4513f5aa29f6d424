/*
 * Runs the update engine's lifetime, start-up, logging, progress reporting and stage-thread
 * bookkeeping. Constructing an engine makes it the process-wide one through an atomic pointer.
 * Downloader, installer and log-sink callbacks find the engine through Current() rather than
 * holding it. InitModule stores the window's callbacks and paths, then opens the module log in
 * "PatchTemp", reads the installed state and wires the downloaders; on failure it logs, sends
 * LM_INIT_FAILED and closes the log. StartThreadCounted and Send share stageMutex_, so that a
 * second stage may start only while a running one is inside Send.
 */
#include "launcher/update/update_module.h"

#include <cstdarg>
#include <utility>

#include "common/format_text.h"
#include "common/launcher_log.h"
#include "launcher/update/engine_texts.h"
#include "launcher/update/installed_state.h"
#include "launcher/update/launcher_messages.h"
#include "launcher/update/string_table.h"
#include "launcher/update/update_log.h"
#include "launcher/update/update_paths.h"
#include "platform/fs.h"
#include "platform/message_loop.h"
#include "platform/path.h"
#include "platform/thread.h"

namespace {

// Swapped by each constructor and restored by the destructor; it stays null until an engine
// exists.
std::atomic<CUpdateModule*> g_pUpdateModule{nullptr};

// The launcher's one engine, alive for the whole process.
CUpdateModule g_UpdateModule;

// Feeds the single bar: total 200 and done 50 give 0.25.
void OnTransferProgress(uint64_t total, uint64_t done) {
  CUpdateModule* engine = CUpdateModule::Current();
  if (!engine) return;
  // An unknown size gives no fraction.
  const float value =
      total ? static_cast<float>(static_cast<double>(done) / static_cast<double>(total)) : 0.0f;
  engine->ReportProgress(CUpdateModule::kSingleProgress, value);
}

// Writes only to the module log file, never to the window; a null line becomes an empty line.
void ToModuleLog(const char* line) {
  if (CUpdateModule* engine = CUpdateModule::Current())
    engine->SetLogText(CUpdateModule::kLogFile, line ? line : "");
}

}  // namespace

// Keeps the engine it displaced, so that destroying this one hands the pointer back.
CUpdateModule::CUpdateModule() : previous_(g_pUpdateModule.exchange(this)) {}

CUpdateModule::~CUpdateModule() {
  CloseModuleLog();
  CUpdateModule* self = this;
  // Restores the previous engine only while this one is still current; if a newer engine has
  // registered since, the pointer is left to it.
  g_pUpdateModule.compare_exchange_strong(self, previous_);
}

CUpdateModule* CUpdateModule::Current() { return g_pUpdateModule.load(); }

bool CUpdateModule::InitModule(const UpdateInitParams& params) {
  // Cleared first, so that a second InitModule does not call the window twice per line.
  infoCallbacks_.clear();
  if (params.infoOutput)
    infoCallbacks_.push_back(params.infoOutput);
  else
    SetLog(kLogFile, "warnning:InfoOutputFunCallback is NULL");
  if (params.singleProgress)
    m_SingleProgressFunc = params.singleProgress;
  else
    SetLog(kLogFile, "Warnning:m_SingleProgressFunc is NULL");
  if (params.totalProgress)
    m_TotalProgressFunc = params.totalProgress;
  else
    SetLog(kLogFile, "Warnning:m_TotalProgressFunc is NULL");

  // For "D:\G\Launcher\Launcher.exe" the folder is "D:\G\Launcher\" and the temporary path is
  // "D:\G\Launcher\LauncherCfg\PatchTemp\".
  modulePath_ = params.modulePath.empty() ? platform::fs::ProgramPath() : params.modulePath;
  launcherFolder_ = update_paths::LauncherFolderOf(modulePath_);
  patchTempPath_ = launcherFolder_ + update_paths::kPatchTempDir;
  windowText_ = params.windowText;
  window_ = params.window;

  // The update code's own lines (list readers, configuration) join the module log.
  SetUpdateLogSink([](int level, const std::string& text) {
    // Looked up on every line, so lines written after the engine is gone are dropped.
    if (CUpdateModule* engine = CUpdateModule::Current()) engine->SetLogText(level, text);
  });

  // Short-circuits: the network is not set up when the log or the installed state fails.
  if (initBasic() && initNet()) {
    installer_.SetMessageCallback([](const std::string& text) {
      if (CUpdateModule* engine = CUpdateModule::Current()) engine->SetLogText(kLogFile, text);
    });
    initialised_ = true;
    return true;
  }
  SetLog(kLogFile, "%s", engine_texts::kClientDamaged);
  Send(LM_INIT_FAILED);
  CloseModuleLog();
  return false;
}

bool CUpdateModule::initBasic() {
  // The installed state is read only once the log is open; a log that cannot open fails the whole
  // initialisation.
  if (!OpenModuleLog()) return false;
  return ReadInstalled();
}

bool CUpdateModule::ReadInstalled() {
  InstalledState state;
  if (!ReadInstalledState(launcherFolder_, state)) return false;
  launcherMap_ = std::move(state.launcherMap);
  clientMap_ = std::move(state.clientMap);
  versions_.installedClient = state.clientVersion;
  versions_.installedInner = state.innerVersion;
  netcomUrls_ = std::move(state.netcomUrls);
  telecomUrls_ = std::move(state.telecomUrls);
  ReadInstalledReleaseKey();
  return true;
}

bool CUpdateModule::initNet() {
  SetLog(kLogFile, "initNet:Begin");
  // Zero from this Init means failure. The HTTP client below is the other way round: nonzero means
  // ready, and its failure only leaves it without a progress callback.
  if (inet_.Init() == 0) {
    SetLog(kLogFile, "initNet::InetDownload.Init() function failed");
    return false;
  }
  if (http_.Init() != 0) http_.SetProgressCallback(&CUpdateModule::FullPackageProgress);
  ftp_.SetProgressCallback(OnTransferProgress);
  // Documents over FTP within the library downloader's bounds.
  ftp_.SetLimits(CINetDownLoad::kMaxHeldBytes, CINetDownLoad::kTransferTimeoutMs);
  inet_.SetProgressCallback(OnTransferProgress);
  SetHttpLogSink(ToModuleLog);
  FTP::SetInfoSink(ToModuleLog);
  FTP::SetErrorSink(ToModuleLog);
  SetLog(kLogFile, "initNet:Succeed!");
  return true;
}

bool CUpdateModule::OpenModuleLog() {
  const platform::LocalTime now = platform::LocalNow();
  logStamp_ = ModuleLogStamp(now);
  moduleLogName_ = logStamp_ + ".log";
  // The log lives in "PatchTemp", so the folder is created first.
  platform::fs::CreateDir(patchTempPath_);
  if (!log_.Open(patchTempPath_ + moduleLogName_)) return false;
  SetLog(kLogFile, "Update Modual Log system Init Succeed!%s\r\n-------------------\r\n",
         ModuleLogHeaderTime(now).c_str());
  // Both are reset for the new log; CloseModuleLog reads them to name an ".err" file.
  mode_ = 1;
  exitReason_ = 0;
  return true;
}

// Does nothing when the log is not open, so repeated calls on the stage failure paths are
// harmless.
void CUpdateModule::CloseModuleLog() {
  if (!log_.IsOpen()) return;
  const uint32_t exitReason = exitReason_.load();
  const int mode = mode_.load();
  SetLog(kLogFile, "close log,ExitReason:%u-%u", exitReason, static_cast<unsigned>(mode));
  // Only the thread that actually closed it names the error log.
  if (!log_.Close() || exitReason != 0) return;
  const std::string errorName = patchTempPath_ + StringTable::Text(ModeTextKey(mode)) +
                                ModuleLogErrorStamp(platform::LocalNow()) + ".err";
  // The ".err" name survives CleanDirectory, which keeps paths containing ".err".
  platform::fs::MoveFile(patchTempPath_ + moduleLogName_, errorName);
}

void CUpdateModule::SetLog(int level, const char* format, ...) {
  // A null format leaves a marker in the file only, whatever the level bits.
  if (!format) {
    if (level & kLogFile) log_.Write("OutputInfo:null\r\n");
    return;
  }
  va_list args;
  va_start(args, format);
  std::string text;
  const bool formatted = FormatTextV(text, format, args);
  va_end(args);
  if (!formatted) {
    // A formatting failure is written to the file even when `level` asks only for the window.
    log_.Write("SetLog Error:pText string length==-1\r\n");
    return;
  }
  SetLogText(level, std::move(text));
}

void CUpdateModule::SetLogText(int level, std::string text) {
  if (level & kLogFile) {
    // The line end is appended before the window callbacks run, so with level 3 the window
    // receives "text\r\n"; with level 2 alone it gets the bare text.
    text += "\r\n";
    log_.Write(text);
  }
  if (level & kLogWindow) {
    for (const auto& callback : infoCallbacks_) callback(text.c_str());
  }
}

void CUpdateModule::ReportProgress(int kind, float value) {
  // Kinds are compared for equality, so a combined value such as 12 reports nothing.
  if (kind == kSingleProgress && m_SingleProgressFunc) m_SingleProgressFunc(value);
  if (kind == kTotalProgress && m_TotalProgressFunc) m_TotalProgressFunc(value);
}

void CUpdateModule::PostOrganiseProgress(uint64_t total, uint64_t done) {
  CUpdateModule* engine = Current();
  if (!engine) return;
  // Posted rather than sent, so the organiser does not wait for the window; done travels as wParam
  // and total, cut to 32 bits, as lParam.
  platform::PostMessage(engine->window_, LM_ORGANISE_PROGRESS, static_cast<uint32_t>(done),
                        static_cast<platform::LParam>(static_cast<uint32_t>(total)));
}

bool CUpdateModule::CheckNeedUpdate(bool& parseFailed) {
  // With a release key the reader parses the verified bytes; without one it gets null and reads
  // the file.
  return ::CheckNeedUpdate(versions_, patchTempPath_ + update_paths::kUpdateCfgName, parseFailed,
                           Verified(verified_.config));
}

bool CUpdateModule::StartStage(StageFunction stage) {
  return StartThreadCounted([stage] { stage(); });
}

namespace {

// Set on stage threads: only their Send hands over.
thread_local bool tOnStageThread = false;

}  // namespace

bool CUpdateModule::StartThreadCounted(std::function<void()> body) {
  {
    std::lock_guard<std::mutex> lock(stageMutex_);
    // Example: one stage is running and is inside Send, so live is 1 and handing over is 1; a new
    // stage is allowed, and live becomes 2. With live 1 and no handover, the request is refused.
    if (liveStages_ > handingOver_) {
      LauncherLog("a stage is still running: no second one is started beside it");
      return false;
    }
    ++liveStages_;
  }
  const bool started = platform::StartThread([this, body = std::move(body)] {
    // Marks the thread so that its Send calls count as a handover.
    tOnStageThread = true;
    // A stage writes many files into few folders (an unzip, an install, a
    // full package's moves): each folder is read once, not once per file.
    platform::PathLookupScope paths;
    body();
    // The count drops only after the body returns, so the thread counts as live through its final
    // Send.
    std::lock_guard<std::mutex> lock(stageMutex_);
    --liveStages_;
  });
  if (!started) {
    // Undoes the reservation when no thread was made.
    std::lock_guard<std::mutex> lock(stageMutex_);
    --liveStages_;
  }
  return started;
}

// For "Bin\LauncherCfg\ClientFileList.xml" this gives baseUrl_ +
// "\xclient_unpack\Bin\LauncherCfg\ClientFileList.xml".
_tstringA CUpdateModule::RemoteUrl(const char* path) const { return baseUrl_ + "\\xclient_unpack\\" + path; }

void CUpdateModule::Send(uint32_t message, platform::WParam wParam) {
  const bool handover = tOnStageThread;
  if (handover) {
    std::lock_guard<std::mutex> lock(stageMutex_);
    // The window handles the message synchronously and may start the next stage from its handler;
    // this raised count lets StartThreadCounted accept that while this thread is still counted.
    ++handingOver_;
  }
  platform::SendMessage(window_, message, wParam, 0);
  if (handover) {
    std::lock_guard<std::mutex> lock(stageMutex_);
    --handingOver_;
  }
}
