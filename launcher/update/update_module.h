// The update engine: one object for the process that holds the update's state
// and runs the update as a chain of stages. The main window initialises it
// and drives it: each stage runs on a thread of its own and ends by sending
// the window a message (launcher_messages.h), whose handler starts the next
// stage. The stages of each group live in a file of their own
// (update_stages_*.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/printf_format.h"
#include "common/tstring.h"
#include "launcher/archive/package_installer.h"
#include "launcher/transfer/ftp_download.h"
#include "launcher/transfer/http_download.h"
#include "launcher/transfer/inet_download.h"
#include "launcher/update/delta_index.h"
#include "launcher/update/file_entry.h"
#include "launcher/update/module_log.h"
#include "launcher/update/release_statement.h"
#include "launcher/update/update_versions.h"
#include "launcher/update/verified_release.h"
#include "platform/window.h"

// Receives a window text (zero-terminated, GBK).
using InfoOutputFunCallback = std::function<void(const char* text)>;
// Receives a progress from 0.0 to 1.0.
using ProgressFunCallback = std::function<void(float value)>;

struct UpdateInitParams {
  platform::WindowHandle window = 0;
  InfoOutputFunCallback infoOutput;
  ProgressFunCallback singleProgress;
  ProgressFunCallback totalProgress;
  std::string windowText;
  // Empty in the launcher: the running program. Tests name a launcher in a
  // folder of their own.
  std::string modulePath;
};

class CUpdateModule {
 public:
  using StageFunction = void (*)();

  // Level bits of SetLog.
  static constexpr int kLogFile = 1;
  static constexpr int kLogWindow = 2;
  // ReportProgress kinds.
  static constexpr int kSingleProgress = 4;
  static constexpr int kTotalProgress = 8;
  // How many numbers after the first the probe tries at most.
  static constexpr int kProbeBound = 1000;
  // The kickoff's wait before the probe starts.
  static constexpr uint32_t kKickoffDelayMs = 500;

  // The newest engine becomes the process-wide one until it is destroyed.
  CUpdateModule();
  ~CUpdateModule();
  CUpdateModule(const CUpdateModule&) = delete;
  CUpdateModule& operator=(const CUpdateModule&) = delete;

  // The engine the stage threads and the downloader callbacks reach.
  static CUpdateModule* Current();

  bool InitModule(const UpdateInitParams& params);

  // Level bits: kLogFile to the module log (with CR LF appended),
  // kLogWindow to the window's info-output callbacks.
  void SetLog(int level, const char* format, ...) LAUNCHER_PRINTF(3, 4);
  // The same for a text that is never used as a format.
  void SetLogText(int level, std::string text);
  bool OpenModuleLog();
  void CloseModuleLog();

  // kSingleProgress or kTotalProgress; other kinds do nothing.
  void ReportProgress(int kind, float value);
  // For the pack organiser: posts LM_ORGANISE_PROGRESS (done, total).
  static void PostOrganiseProgress(uint64_t total, uint64_t done);

  // The stages of the line check and the client download hand-off.
  void SelectUpdateLine(int line);
  static void KickoffThread();
  static void ProbeUpdateCfgThread();
  static void FetchClientListThread();
  static void BuildDownloadListThread();
  // Leaves the release's delta index in "PatchTemp" for the downloader and
  // the launcher files, when the release has one; once a process.
  void FetchDeltaIndex();
  // Builds a launcher file's update file at `temporary` from a delta when the
  // index has one from the installed file; the bytes fetched, 0 when the
  // file has to come whole.
  uint32_t LauncherFileFromDelta(const FileEntry& entry, const _tstringA& temporary);
  void NotifyDownloader();
  // Package mode: the package's update files go where the downloader looks.
  void PlacePackagedFiles();
  // Compares the installed versions with the downloaded configuration.
  bool CheckNeedUpdate(bool& parseFailed);

  // One file from the update server (HTTP or "ftp://"); the size written, or
  // 0 on any failure, which is logged.
  uint32_t DownloadFile(const _tstringA& url, const _tstringA& ftpUser, const _tstringA& ftpPassword,
                        const _tstringA& ftpPort, const _tstringA& localPath, bool showProgress);
  // Installs the published server list when it is newer (or in package mode).
  bool UpdateServerList();

  // Launcher self-update (update_stages_launcher.cpp): the launcher's own
  // files, brought up to date before the client.
  static void FetchLauncherListThread();
  void CompareLauncherFileList();
  void StartLauncherDownload();
  static void DownloadLauncherFilesThread();
  static void InstallLauncherFilesThread();
  // Passes of the launcher loop that may leave a file uninstalled before the
  // launcher update fails with LM_LAUNCHER_UPDATE_FAILED.
  static constexpr int kLauncherPassBound = 3;
  const FileEntryList& GetLauncherChanges() const { return launcherChanges_; }
  uint32_t GetDownloadedLauncherBytes() const { return downloadedLauncherBytes_; }
  // Milliseconds spent downloading launcher files in this run (every pass of
  // the loop); 0 when none was fetched.
  uint32_t GetLauncherDownloadTime() const { return launcherDownloadMs_; }

  // Client installation, commit and clean-up
  // Compacts the resource packs; LM_ORGANISE_DONE on success, nothing
  // otherwise (the organiser has shown its own message box).
  static void OrganisePacksThread();
  // Installs the downloaded files and commits the client list, the installed
  // configuration (unless "NewUpdateCfg.lock" exists or the launcher itself
  // was replaced) and the installed version; LM_INSTALL_DONE or
  // LM_INSTALL_FAILED.
  static void InstallClientFilesThread();
  // Empties "PatchTemp" but for the files CleanDirectory keeps;
  // LM_UPDATE_SUCCEEDED.
  static void CleanupThread();
  // Deletes the files of a folder tree, except those whose path contains
  // ".err", ".log" or "NewIncCfg.xml" (and no ".gz"), then removes the
  // emptied folders. True when `folder` itself is gone.
  bool CleanDirectory(const _tstringA& folder);

  // Offline update packages (manual_patch.cpp, unzip_file.cpp): the package
  // is unpacked into "PatchTemp" and, when it fits the installed client, the
  // chain runs in package mode from there.
  void StartManualPatch(const _tstringA& packagePath);
  static void ManualPatchThread(const char* packagePath);
  bool UnzipManualPackage(const _tstringA& packagePath);
  // Ends a package that will not be applied: package mode off and its files
  // gone from "PatchTemp", so nothing later takes a file from it.
  void DropPackage();
  // An empty `destination` writes each entry under its own name in
  // "PatchTemp"; otherwise every entry goes to that one file. With
  // `isManualPak` the single bar follows the entries and the overall one goes
  // from `start` to `end`.
  bool UnZipFile(const _tstringA& zipPath, const _tstringA& destination, bool isManualPak, float start,
                 float end);
  const _tstringA& GetPackagePath() const { return packagePath_; }
  const _tstringA& GetPackageSourceVersion() const { return packageSourceVersion_; }
  const _tstringA& GetPackageTargetVersion() const { return packageTargetVersion_; }

  // Full client package (full_package.cpp): downloaded with the own HTTP
  // client into "Install\\" beside the launcher, unpacked by the external
  // archiver and moved into the client folder; runs once, instead of the
  // version check, when the layout names a package.
  void StartFullPackage(const _tstringA& source);
  // Stops the transfers of the window's stages (FTP and the full package);
  // the window calls it when it closes.
  void StopTransfer();
  static void FullPackageDownloadThread();
  static void FullPackageUnpackThread();
  bool UnpackFullPackage(const _tstringA& archive, const _tstringA& destination);
  // Launcher folder + "Install\\" + the source's last part; empty when that
  // part cannot name a file.
  _tstringA FullPackageArchivePath() const;
  // The HTTP client's progress: LM_FULL_PACKAGE_PROGRESS whenever the whole
  // MiB change.
  static void FullPackageProgress(uint64_t total, uint64_t done);

  // Signed releases (update_stages_signature.cpp, package_signature.cpp).
  // With a release key installed, a release is believed only through its
  // signed statement (release_statement.h): each document must be exactly
  // the one the statement names, and the engine parses the bytes it checked,
  // never a copy read again from disk or a scrambled twin. A refusal is
  // logged, shown, sent to the window as `message` (or the stage's failure)
  // and ends the stage. Without a key nothing here runs.
  bool HasReleaseKey() const { return releaseKeyPresent_; }
  // An offline package unpacked into "PatchTemp", checked whole: its
  // statement, every document and every update file it carries.
  bool AcceptPackagedRelease();
  // Every fetched launcher file holds what its verified list says.
  bool AcceptLauncherDownloads();
  // An unpacked full package's files against its signed content list
  // (full_package_signature.cpp); logged, not shown: the window tells.
  bool AcceptFullPackage(const std::string& extractionFolder, const std::set<std::string>& files);
  // The last full package unpacking was refused for its signature.
  bool FullPackageRefused() const { return fullPackageRefused_; }
  // A new launcher waits as ".new" (from the self-update or a full
  // package): the run ends by restarting through it.
  bool LauncherReplaced() const { return installer_.LauncherReplaced() || fullPackageNewLauncher_; }

  // Repair (repair_entries.cpp): installed entries found damaged count as
  // absent, so that this run's comparisons fetch and install them again.
  void ForgetInstalledEntries(const std::vector<std::string>& clientNames,
                              const std::vector<std::string>& launcherNames);

  // Starts a stage on a thread of its own; false (logged) while another stage
  // runs, or when no thread could be made. One stage at a time: they share
  // the packs, the download folder and the engine's state.
  bool StartStage(StageFunction stage);
  // Stage threads that have not yet ended.
  int LiveStageThreads() const { return liveStages_.load(); }

  _tstringA GetLocalVersion() const { return versions_.GetLocalVersion(); }
  _tstringA GetLatestVersion() const { return versions_.GetLatestVersion(); }
  uint32_t GetTotalBytes() const { return totalBytes_; }
  uint32_t GetLauncherBytes() const { return launcherBytes_; }
  uint32_t GetClientBytes() const { return clientBytes_; }
  bool IsPackageMode() const { return packageMode_; }
  void SetPackageMode(bool packageMode) { packageMode_ = packageMode; }
  const _tstringA& GetPatchTempPath() const { return patchTempPath_; }
  const _tstringA& GetLauncherFolder() const { return launcherFolder_; }
  const _tstringA& GetBaseUrl() const { return baseUrl_; }
  const _tstringA& GetLatestNumber() const { return latestNumber_; }
  const _tstringA& GetLogStamp() const { return logStamp_; }
  const _tstringA& GetModuleLogName() const { return moduleLogName_; }
  uint32_t GetClientCount() const { return clientCount_; }
  bool IsInitialised() const { return initialised_; }
  platform::WindowHandle GetWindow() const { return window_; }

  CINetDownLoad& InetDownloader() { return inet_; }
  FTP::CFtpDownLoad& FtpDownloader() { return ftp_; }
  CPackageInstaller& Installer() { return installer_; }

 private:
  bool initBasic();
  // The installed lists and configuration, into the engine's state.
  bool ReadInstalled();
  bool initNet();
  // The remote path under the base URL's "xclient_unpack" folder.
  _tstringA RemoteUrl(const char* path) const;
  // A stage's last word to the window. While the window handles it, the
  // window may start the next stage, though this thread has not yet ended.
  void Send(uint32_t message, platform::WParam wParam = 0);
  bool StartThreadCounted(std::function<void()> body);
  void ReadInstalledReleaseKey();
  // Signed releases, the stages' own steps (update_stages_signature.cpp,
  // full_package_signature.cpp).
  // The probed configuration at `local`, fetched from `url` for `number`,
  // and the statement of that number: empty when both hold (and the release
  // is kept as the run's verified one), else why not, with the window's text.
  std::string CheckProbedRelease(const _tstringA& url, const _tstringA& local, int number,
                                 std::string& shown);
  // Why the verified release's statement has expired; empty when it holds.
  std::string CheckExpiry(std::string& shown) const;
  // Fetches the verified release's document of `kind` from `remotePath`
  // (numbered with the latest number when `numbered`; `query` appended)
  // into `local` and keeps its bytes. A server that does not serve the
  // statement's bytes gives way to the next mirror; when none does, the
  // release is refused with `message`.
  bool FetchVerified(release_statement::Kind kind, const char* remotePath, bool numbered,
                     const _tstringA& query, const _tstringA& local, uint32_t message);
  // The launcher list, and the client list with it, before the launcher
  // installs anything: a release is taken whole or not at all.
  bool AcceptReleaseLists(const _tstringA& launcherList);
  // The full package archive against the statement beside it, before
  // anything unpacks it (full_package_signature.cpp); false with why not.
  bool AcceptFullPackageArchive(const std::string& archive, std::string& why);
  // The installed key as the full package sees it: `present` also when the
  // configuration cannot be read (then `why` says so and nothing verifies).
  struct FullPackageKey {
    bool present = false;
    std::string key;
    std::string why;
  };
  FullPackageKey ReadFullPackageKey() const;
  // The signed statement beside `archive`, naming a full package.
  bool ReadFullPackageStatement(const FullPackageKey& key, const std::string& archive,
                                release_statement::Statement& release, std::string& why) const;
  // A signed full package's download stops beyond its size, or when it
  // takes longer than this plus a second per kFullPackageMinRate bytes.
  static constexpr int64_t kFullPackageGraceSeconds = 600;
  static constexpr uint64_t kFullPackageMinRate = 64 << 10;
  void RefuseRelease(uint32_t message, const std::string& logLine, const std::string& windowText);
  // Moves on to the next mirror after a failed check, logging why; false
  // when none is left.
  bool MoveToNextMirror(const std::string& why);
  // With a key: the verified bytes the readers parse instead of the file.
  const std::string* Verified(const std::string& bytes) const {
    return releaseKeyPresent_ ? &bytes : nullptr;
  }
  // The statement's URL for `number`.
  _tstringA StatementUrl(int number) const;
  // A list's URL, numbered with the latest number.
  _tstringA NumberedListUrl(const char* path) const;

  CUpdateModule* previous_ = nullptr;

  _tstringA launcherFolder_;
  _tstringA modulePath_;
  bool initialised_ = false;
  platform::WindowHandle window_ = 0;
  std::string windowText_;
  _tstringA logStamp_;
  std::vector<InfoOutputFunCallback> infoCallbacks_;
  ProgressFunCallback m_SingleProgressFunc;
  ProgressFunCallback m_TotalProgressFunc;
  CModuleLog log_;
  // Read by a stage while the kickoff sets it after its message returns.
  std::atomic<int> mode_{0};
  std::atomic<uint32_t> exitReason_{0};
  FTP::CFtpDownLoad ftp_;
  CINetDownLoad inet_;
  CHttpDownload http_;
  _tstringA fullPackageSource_;
  // Set by StopTransfer; read by the download thread and the HTTP progress.
  std::atomic<bool> transferStopped_{true};
  // The signed full package's bounds (bytes, Unix seconds), and whether the
  // download went beyond them.
  std::atomic<uint64_t> fullPackageLimit_{UINT64_MAX};
  std::atomic<int64_t> fullPackageDeadline_{INT64_MAX};
  std::atomic<bool> fullPackageOverrun_{false};
  // Why the download refused the package; the unpacking reports it.
  std::string fullPackageDownloadRefusal_;
  // The last LM_FULL_PACKAGE_PROGRESS as (done MiB << 32 | total MiB).
  std::atomic<uint64_t> lastFullProgress_{UINT64_MAX};
  CPackageInstaller installer_;
  _tstringA patchTempPath_;
  std::vector<_tstringA> telecomUrls_;
  std::vector<_tstringA> netcomUrls_;
  _tstringA baseUrl_;
  // The servers the probe may move on to, baseUrl_ first (mirror_fallback.h),
  // and the one serving now.
  std::vector<_tstringA> mirrors_;
  size_t mirrorIndex_ = 0;
  UpdateVersions versions_;
  FileEntryMap clientMap_;
  FileEntryMap launcherMap_;
  _tstringA latestNumber_;
  bool deltaIndexFetched_ = false;
  bool repairing_ = false;  // a repair run fetches whole files only
  delta_index::Index deltaIndex_;  // read from "PatchTemp" on first use
  bool deltaIndexRead_ = false;
  uint32_t totalBytes_ = 0;
  uint32_t launcherBytes_ = 0;
  uint32_t clientBytes_ = 0;
  _tstringA moduleLogName_;
  uint32_t clientCount_ = 0;
  bool packageMode_ = false;
  _tstringA packagePath_;
  _tstringA packageSourceVersion_;
  _tstringA packageTargetVersion_;
  std::atomic<int> liveStages_{0};
  // Stage threads inside Send: their handover may start one stage.
  int handingOver_ = 0;
  std::mutex stageMutex_;
  // Launcher self-update.
  FileEntryList launcherChanges_;
  uint32_t downloadedLauncherBytes_ = 0;
  uint32_t launcherDownloadMs_ = 0;
  int launcherFailedPasses_ = 0;
  // Signed releases: the installed key, and the keys trusted in this run
  // (the installed one and those the accepted configurations hand over to).
  bool releaseKeyPresent_ = false;
  std::string releaseKey_;
  std::vector<std::string> runReleaseKeys_;
  // What the statement vouched for in this run.
  VerifiedRelease verified_;
  // Set by a refused server list, so that the probe ends there.
  bool serverListRefused_ = false;
  bool fullPackageRefused_ = false;
  bool fullPackageNewLauncher_ = false;
};
