// The main window's controller: the window of class "VESK_LAUNCHER_TARN"
// that conducts the update. Each engine stage ends by sending this window a
// message; the handler changes what the view shows, reports to the platform
// and starts the next stage. It draws nothing itself: a view (IMainView)
// shows what it is told.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "launcher/app/layout_file.h"
#include "launcher/app/lobby_content.h"
#include "launcher/app/platform_reports.h"
#include "launcher/app/repair_check.h"
#include "launcher/ui/main_view.h"
#include "launcher/update/update_module.h"
#include "platform/window.h"

inline constexpr uintptr_t kPaintTimerId = 1001;
inline constexpr uint32_t kPaintTimerMs = 100;
// A player whose start waits this long for the lobby content sees the window.
inline constexpr uintptr_t kLobbyShowTimerId = 1002;
inline constexpr uint32_t kLobbyShowAfterMs = 1000;

// What start-up hands the window.
struct PatchDlgSettings {
  int launchMode = 0;
  Layout* layout = nullptr;    // the layout document, written back on a line change
  std::string programName;     // message box titles
  std::string packagePath;     // first path argument
  std::string otherArguments;  // passed on to the game and to a restarted launcher
  std::string modeOption;      // passed on to a restarted launcher
  std::string modulePath;      // empty: the running program
  std::string newLauncherPath = "launcher.exe.new";
  // The platform's window names; read from the platform's settings when unset.
  bool platformNamesGiven = false;
  PlatformWindowNames platformNames;
  LobbyTimeLimits lobbyTimeLimits;  // shorter in tests
  // "-repair": the installed files are verified after the version check and
  // the damaged ones fetched through the update.
  bool repair = false;
};

class CPatchDlg {
 public:
  CPatchDlg(IMainView& view, CUpdateModule& engine, PatchDlgSettings settings);
  ~CPatchDlg();
  CPatchDlg(const CPatchDlg&) = delete;
  CPatchDlg& operator=(const CPatchDlg&) = delete;

  // Creates the window and runs its initialisation; false when the window
  // could not be made or closed during initialisation.
  bool Create();
  // Create, then handles messages until the window closes.
  void DoModal();

  // Asks the engine again and starts the update; also what button 9 runs.
  void StartUpdate();
  // Button 11: an offline package chosen by the player.
  void ChooseManualPatch();
  // Fetches the groups' lobby files while the window goes on serving its
  // messages, showing each group's status text; `then` runs on the window's
  // thread when all have ended (also when none could start).
  void FetchLobbyContent(const std::vector<LobbyGroup>& groups, std::function<void()> then);

  platform::WindowHandle Window() const { return window_; }
  bool IsClosed() const { return closed_; }
  bool KeepHidden() const { return keepHidden_; }
  bool Compared() const { return compared_; }
  bool NetworkError() const { return networkError_; }
  uint32_t DownloadedBytes() const { return downloadedBytes_; }
  const std::string& StatusText() const { return statusText_; }
  const std::string& SpeedText() const { return speedText_; }
  const std::string& TimeText() const { return timeText_; }
  const std::string& SizeText() const { return sizeText_; }
  const CLobbyContent& Lobby() const { return lobby_; }

 private:
  platform::LResult WindowProc(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  // Window messages sent to itself are handled at once, as by SendMessage.
  platform::LResult SendSelf(uint32_t message, platform::WParam wParam = 0, platform::LParam lParam = 0);

  // patch_dlg.cpp
  bool OnInitDialog();
  void OnTimer(uintptr_t id);
  void Close();
  void SetStatus(const std::string& text);
  void SetTotalProgress(double value);
  void SetButton(int index, ButtonState state);
  void ErrorButtons();
  void IdleButtons();
  // Buttons 9, 11 and 12 start work. While a job runs (from the start until
  // the flow is chosen, and while a check, an update, a package, a full
  // package or the organiser runs) they are shown disabled and their
  // commands are ignored; when it ends they show what the handlers set.
  void SetBusy(bool busy);
  bool Offered(int command) const;
  void RebuildServerVersionText();
  void SyncViewFlags();
  void SendCheckVersionReply();
  void SendPlatformResult(bool succeeded);
  void Report(const std::string& text, int code);
  void RunOnWindowThread(std::function<void()> work);
  void DrainWorkerCalls();
  // Initialisation's last step, once the lobby content is in and the
  // bulletin has been read: a package, or the update check.
  void ChooseFlow();

  // patch_dlg_lobby.cpp
  void OnLobbyFetched(const std::function<void()>& then);
  void OnLobbyShowTimer();
  void ReadBulletin();

  // patch_dlg_chain.cpp
  bool HandleChainMessage(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  void OnCompareDone();
  void OnNetworkError();
  void OnStartFetcher();
  void OnLineChange(bool telecom);

  // patch_dlg_fetcher.cpp
  bool HandleFetcherMessage(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  void OnCopyData(const platform::CopyDataStruct* data);
  void OnFileProgress(uint32_t bytesReceived, bool noSpeed, uint32_t speed);
  void OnBytes(uint32_t bytes);
  void OnDownloadDone();
  void OnFetcherQuit();

  // patch_dlg_finish.cpp
  bool HandleFinishMessage(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  void OnInstallDone();
  void OnFinish();
  void OnRestartLauncher();
  void OnStartHandpatch();
  bool StartNewLauncher(const std::string& commandLine);
  bool StartHidden(const std::string& program);

  // patch_dlg_commands.cpp: the buttons.
  void OnCommand(int command);
  void OpenLink(const std::string& url);
  // Button 1: the downloader, when it runs, stops first and closes the window.
  void CloseAction();
  void ConfirmAndClose(const LayoutValues& values);
  void AskOrganisePacks();
  void ShowAgain();

  // patch_dlg_browser.cpp: the layout's web page.
  void CreateBrowser(const LayoutValues& values);
  void ShowBrowserWhenReady();

  // patch_dlg_package.cpp
  void OnManualPatchFailed();
  // A failed run of the platform's modes ends here: check-version closes,
  // update-by-platform reports the failure. True when the window is gone.
  bool EndFailedPlatformRun();

  // patch_dlg_repair.cpp
  void StartRepairCheck();
  void OnRepairChecked(bool listsRead, const DamageReport& report);
  // The engine's answer, or true while a repair has files to fetch.
  bool NeedUpdate(bool& parseFailed);

  // patch_dlg_full_package.cpp
  bool HandleFullPackageMessage(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  void OnFullPackageProgress(uint32_t receivedMb, uint32_t totalMb);
  void OnFullPackageDownloaded(bool succeeded);
  void OnFullPackageFailed(const char* text);

  // patch_dlg_stages.cpp: starting the engine's stages.
  void StartFetchLauncherList();
  void RunCompareLauncherFileList();
  void RunStartLauncherDownload();
  void StartInstallLauncherFiles();
  void StartOrganisePacks();
  void StartInstallClientFiles();
  void StartCleanup();

  IMainView& view_;
  CUpdateModule& engine_;
  PatchDlgSettings settings_;
  std::unique_ptr<CPlatformReporter> reporter_;
  platform::WindowHandle window_ = 0;
  std::thread::id windowThread_;
  uint32_t restoreMessage_ = 0, checkVersionMessage_ = 0;

  bool keepHidden_ = true;
  bool shown_ = false;
  bool ready_ = false;
  bool minimised_ = false;
  bool compared_ = false;
  bool networkError_ = false;
  bool closed_ = false;
  bool browserCreated_ = false, browserShown_ = false;
  int line_ = 1;  // 1 telecom, 0 netcom
  bool busy_ = true;
  std::map<int, ButtonState> jobButtons_;  // as the handlers set them
  std::string statusText_;
  // What the transfer texts say before anything is fetched.
  static constexpr char kNoSpeedText[] = "0kb/s";
  static constexpr char kNoTimeText[] = "00:00:00";
  static constexpr char kNoSizeText[] = "0.0Mb/0.0Mb";
  std::string speedText_ = kNoSpeedText, timeText_ = kNoTimeText, sizeText_ = kNoSizeText;
  std::string currentVersionText_, serverVersionText_;
  uint32_t downloadedBytes_ = 0;
  uint32_t startTime_ = 0;
  uint32_t downloadStart_ = 0, downloadTime_ = 0;
  uint32_t installStart_ = 0, installTime_ = 0;
  bool repairChecked_ = false, repairPending_ = false;
  // Destroyed after the relay is cleared: a late result reaches nobody.
  std::unique_ptr<RepairCheck> repairCheck_;

  // Engine callbacks arrive on stage threads and may outlive this object
  // (the engine is the process's): they reach it only through the relay.
  struct Relay {
    std::mutex mutex;
    CPatchDlg* dlg = nullptr;
  };
  std::shared_ptr<Relay> relay_ = std::make_shared<Relay>();
  std::mutex workerMutex_;
  std::deque<std::function<void()>> workerCalls_;
  // Last: its downloads stop before anything else goes.
  CLobbyContent lobby_;
};

// A private message that runs the callbacks queued by stage threads.
inline constexpr uint32_t kRunWorkerCallsMessage = platform::WM_USER + 0x3E1;
