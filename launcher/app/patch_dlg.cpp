// The controller's core: the window, its initialisation, the message table's
// dispatch, and what the handlers share (status, progress, buttons, platform
// records, closing).
#include "launcher/app/patch_dlg.h"

#include "common/launcher_log.h"
#include "common/usage_report.h"
#include "launcher/app/gbk_cut.h"
#include "launcher/app/patch_dlg_texts.h"
#include "launcher/app/system_info.h"
#include "launcher/update/launcher_messages.h"
#include "launcher/update/string_table.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/message_loop.h"

// The relay is created as a field and pointed at this object here, so engine callbacks that hold
// the relay can reach the controller until the destructor clears the pointer.
CPatchDlg::CPatchDlg(IMainView& view, CUpdateModule& engine, PatchDlgSettings settings)
    : view_(view), engine_(engine), settings_(std::move(settings)) {
  relay_->dlg = this;
}

// The relay pointer is cleared under its mutex before the window goes: a stage-thread callback
// either finishes queueing its work first, or finds null and drops it.
CPatchDlg::~CPatchDlg() {
  {
    std::lock_guard<std::mutex> lock(relay_->mutex);
    relay_->dlg = nullptr;
  }
  if (window_ != 0) platform::DestroyWindow(window_);
}

bool CPatchDlg::Create() {
  // RunOnWindowThread compares the calling thread with this one to decide between running work at
  // once and queueing it.
  windowThread_ = std::this_thread::get_id();
  // Both messages are registered by name, so other processes get the same ids; a zero id from a
  // failed registration is never matched in WindowProc.
  restoreMessage_ = platform::RegisterWindowMessage(kPlatformRestoreMessageName);
  checkVersionMessage_ = platform::RegisterWindowMessage(kPlatformCheckVersionMessageName);
  const std::string caption = settings_.layout ? settings_.layout->values.caption : std::string();
  window_ = platform::CreateWindow(kLauncherWindowClass, caption,
                                   [this](platform::WindowHandle, uint32_t m, platform::WParam w,
                                          platform::LParam l) { return WindowProc(m, w, l); });
  // A failed create marks the controller closed, so SendSelf, WindowProc and Close do nothing
  // afterwards.
  if (window_ == 0) {
    LauncherLog("the main window could not be created");
    closed_ = true;
    return false;
  }
  view_.SetCommandTarget(window_);
  // Initialisation can close the window itself, for example when the engine fails to start, so
  // success also requires closed_ to still be false.
  return OnInitDialog() && !closed_;
}

void CPatchDlg::DoModal() {
  // When Create fails or initialisation closed the window, the loop never runs; otherwise RunLoop
  // serves messages until Close posts the quit message.
  if (!Create()) return;
  view_.RunLoop();
}

platform::LResult CPatchDlg::SendSelf(uint32_t message, platform::WParam wParam, platform::LParam lParam) {
  // The handler runs at once on the calling thread, as SendMessage would. A handler may close the
  // window, so callers check closed_ after each SendSelf.
  if (closed_) return 0;
  return WindowProc(message, wParam, lParam);
}

bool CPatchDlg::OnInitDialog() {
  const LayoutValues empty;
  const LayoutValues& values = settings_.layout ? settings_.layout->values : empty;
  Report("StartTime", 3009);
  LauncherLog("main window opened: launch mode %d", settings_.launchMode);
  // The platform's window names are read from its settings only when start-up did not supply them.
  if (!settings_.platformNamesGiven) settings_.platformNames = ReadPlatformWindowNames();
  reporter_ = std::make_unique<CPlatformReporter>(settings_.platformNames, settings_.launchMode,
                                                  values.gameId, values.caption);
  LogSystemInformation();
  CreateBrowser(values);
  // A view starts without them: "更新大小：" would stand alone.
  view_.SetSpeedText(speedText_);
  view_.SetTimeText(timeText_);
  view_.SetSizeText(sizeText_);

  UpdateInitParams params;
  params.window = window_;
  std::shared_ptr<Relay> relay = relay_;
  // This runs on stage threads. A null text becomes an empty status. Holding the relay mutex while
  // queueing keeps the destructor from clearing the controller between the null check and the
  // queueing.
  params.infoOutput = [relay](const char* text) {
    std::string copy = text ? text : "";
    std::lock_guard<std::mutex> lock(relay->mutex);
    if (CPatchDlg* dlg = relay->dlg) dlg->RunOnWindowThread([dlg, copy] { dlg->SetStatus(copy); });
  };
  // Per-file progress is dropped; only the total bar is shown.
  params.singleProgress = [](float) {};
  params.totalProgress = [relay](float value) {
    std::lock_guard<std::mutex> lock(relay->mutex);
    if (CPatchDlg* dlg = relay->dlg) dlg->RunOnWindowThread([dlg, value] { dlg->SetTotalProgress(value); });
  };
  params.windowText = values.caption;
  params.modulePath = settings_.modulePath;
  // If the engine fails to initialise, the player sees the configuration error, titled with the
  // program name, and the window closes before any flow is chosen.
  if (!engine_.InitModule(params)) {
    view_.ShowMessage(patch_dlg_texts::kConfigError, settings_.programName);
    Close();
    return false;
  }

  const std::string local = engine_.GetLocalVersion();
  // The current-version label is the table's "CUR_VERSION" text followed by the local version, or
  // by the "UNKNOWN" text when the engine reports none.
  currentVersionText_ =
      StringTable::Text("CUR_VERSION") + (local.empty() ? StringTable::Text("UNKNOWN") : local);
  view_.SetVersionTexts(currentVersionText_, serverVersionText_);

  // A platform restore message shows the window only once ready_ is set.
  ready_ = true;
  SyncViewFlags();
  const std::string handpatch = engine_.GetLauncherFolder() + "Handpatch.exe";
  // A pending Handpatch.exe.new in the launcher folder replaces Handpatch.exe at each start; the
  // move's result is not checked.
  if (platform::fs::Exists(handpatch + ".new")) platform::fs::MoveFile(handpatch + ".new", handpatch);

  // The paint timer, every 100 ms, decides in OnTimer whether the window is shown or hidden.
  platform::SetTimer(window_, kPaintTimerId, kPaintTimerMs);
  startTime_ = platform::TickCount();
  // Shown disabled until the flow is chosen and its first job has ended.
  for (int button : {9, 11, 12}) SetButton(button, ButtonState::Normal);
  // Button 10 stays hidden until button 9 starts an update, which sets it to Normal.
  SetButton(10, ButtonState::Hidden);

  // The callback runs on the window thread after every start lobby group has ended, or at once if
  // none could start; only then is the flow chosen.
  FetchLobbyContent(kStartLobbyGroups, [this] {
    ReadBulletin();
    ChooseFlow();
  });
  // The fetch may call back at once and close the window.
  return !closed_;
}

void CPatchDlg::ChooseFlow() {
  const LayoutValues empty;
  const LayoutValues& values = settings_.layout ? settings_.layout->values : empty;
  // The flows are tried in this order: a package path from the command line, then a full-package
  // URL in the layout, then the update check.
  if (!settings_.packagePath.empty()) {
    // The package's own check decides whether the chain runs.
    LauncherLog(patch_dlg_texts::kPackageOpened, settings_.packagePath.c_str());
    // All four buttons, 9 to 12, are disabled for the package run, button 10 included.
    for (int button = 9; button <= 12; ++button) SetButton(button, ButtonState::Disabled);
    engine_.StartManualPatch(settings_.packagePath);
    return;
  }
  // StartUpdate reads this mode: after a network error it sends LM_FINISH instead of
  // LM_CHECK_LAUNCHER, but only outside package mode.
  engine_.SetPackageMode(false);
  if (!values.fullPackageUrl.empty()) {
    // Clearing keepHidden_ makes the next paint tick show the window for the full-package
    // download.
    keepHidden_ = false;
    IdleButtons();
    // Neither a package nor the organiser has a client to work on yet.
    SetButton(9, ButtonState::Hidden);
    SetButton(11, ButtonState::Disabled);
    SetButton(12, ButtonState::Disabled);
    engine_.StartFullPackage(values.fullPackageUrl);
    return;
  }
  if (closed_) return;
  // The check starts synchronously through the chain handler's LM_START_CHECK.
  SendSelf(LM_START_CHECK);
}

platform::LResult CPatchDlg::WindowProc(uint32_t message, platform::WParam wParam, platform::LParam lParam) {
  // Once the window is closed every message is ignored. Fixed messages go first, then the two
  // registered ones, then each feature handler in turn; the first handler that claims a message
  // ends the search.
  if (closed_) return 0;
  switch (message) {
    case platform::WM_TIMER:
      OnTimer(wParam);
      return 0;
    case platform::WM_ACTIVATEAPP:
      minimised_ = false;
      SyncViewFlags();
      return 0;
    case platform::WM_COMMAND:
      // The low 16 bits of wParam carry the button index.
      OnCommand(static_cast<int>(wParam & 0xFFFF));
      return 0;
    case platform::WM_CLOSE:
      Close();
      return 0;
    case platform::WM_COPYDATA:
      OnCopyData(reinterpret_cast<const platform::CopyDataStruct*>(lParam));
      // Returning 1 tells the sender of WM_COPYDATA that the data was accepted.
      return 1;
    case kRunWorkerCallsMessage:
      DrainWorkerCalls();
      return 0;
    default:
      break;
  }
  if (message == restoreMessage_ && restoreMessage_ != 0) {
    // A restore that arrives before initialisation ends is ignored. Afterwards it shows the window
    // even when keepHidden_ is set, and the next paint tick hides it again.
    if (ready_) {
      SyncViewFlags();
      view_.SetVisible(true, true);
      shown_ = true;
    }
    return 0;
  }
  if (message == checkVersionMessage_ && checkVersionMessage_ != 0) {
    // The platform's version query gets an answer only after a comparison or a network error has
    // set compared_.
    if (compared_) SendCheckVersionReply();
    return 0;
  }
  if (HandleChainMessage(message, wParam, lParam)) return 0;
  if (HandleFetcherMessage(message, wParam, lParam)) return 0;
  if (HandleFinishMessage(message, wParam, lParam)) return 0;
  if (HandleFullPackageMessage(message, wParam, lParam)) return 0;
  if (message == LM_MANUAL_PATCH_FAILED) OnManualPatchFailed();
  return 0;
}

// The paint timer: a window with something to show appears; while it is to
// stay hidden, every tick hides it again (also after a platform restore).
void CPatchDlg::OnTimer(uintptr_t id) {
  // Ticks of any id other than these two timers are ignored.
  if (id == kLobbyShowTimerId) OnLobbyShowTimer();
  if (id != kPaintTimerId) return;
  SyncViewFlags();
  // For example, if a restore set shown_ while keepHidden_ stays true, the window is hidden again
  // within one 100 ms tick.
  if (keepHidden_ && shown_) {
    view_.SetVisible(false);
    shown_ = false;
  } else if (!keepHidden_ && !shown_) {
    LauncherLog("main window shown");
    view_.SetVisible(true);
    shown_ = true;
  }
  ShowBrowserWhenReady();
  view_.OnPaintTimer();
}

// This is called whenever keepHidden_, ready_ or minimised_ may have changed, so the view always
// holds all three together.
void CPatchDlg::SyncViewFlags() { view_.SetFlags({keepHidden_, ready_, minimised_}); }

void CPatchDlg::Close() {
  // A second call returns at once. Otherwise Close stops the engine's transfer, destroys the
  // window and posts the quit message that ends RunLoop.
  if (closed_) return;
  // A transfer running on a stage thread ends with the process.
  engine_.StopTransfer();
  closed_ = true;
  if (window_ != 0) {
    platform::KillTimer(window_, kPaintTimerId);
    platform::DestroyWindow(window_);
    // Stage threads read it to post their calls.
    std::lock_guard<std::mutex> lock(workerMutex_);
    // Clearing window_ under workerMutex_ means RunOnWindowThread either posts before the handle
    // goes, or sees zero and only queues.
    window_ = 0;
  }
  platform::PostQuitMessage(0);
}

void CPatchDlg::SetStatus(const std::string& text) {
  // The full text is kept for StatusText(); the view gets a shortened form.
  statusText_ = text;
  view_.SetStatusText(ShortenStatusText(text));
}

void CPatchDlg::SetTotalProgress(double value) { view_.SetTotalProgress(value); }

namespace {

// Only these buttons have their requested state remembered and overridden while busy.
bool StartsJob(int index) { return index == 9 || index == 11 || index == 12; }

}  // namespace

void CPatchDlg::SetButton(int index, ButtonState state) {
  if (!StartsJob(index)) {
    view_.SetButtonState(index, state);
    return;
  }
  jobButtons_[index] = state;
  // For example, with busy_ true, SetButton(9, Normal) stores Normal but shows Disabled;
  // SetBusy(false) later shows Normal. Hidden always shows as Hidden.
  view_.SetButtonState(index, busy_ && state != ButtonState::Hidden ? ButtonState::Disabled : state);
}

void CPatchDlg::SetBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  // The loop iterates over a copy, so the map it reads is not the one that SetButton writes.
  for (const auto& [index, state] : std::map<int, ButtonState>(jobButtons_)) SetButton(index, state);
}

bool CPatchDlg::Offered(int command) const {
  const auto button = jobButtons_.find(command);
  // A command is offered only when no job runs and its button was last set to Normal; a button
  // that was never set is not offered.
  return !busy_ && button != jobButtons_.end() && button->second == ButtonState::Normal;
}

void CPatchDlg::ErrorButtons() {
  // Nothing is moving any more: no speed, no time left.
  speedText_ = kNoSpeedText;
  timeText_ = kNoTimeText;
  view_.SetSpeedText(speedText_);
  view_.SetTimeText(timeText_);
  SetButton(10, ButtonState::Disabled);
  SetButton(9, ButtonState::Normal);
  SetButton(11, ButtonState::Normal);
  // The job lock lifts last, so buttons 9 and 11 show Normal at once.
  SetBusy(false);
}

void CPatchDlg::IdleButtons() {
  SetButton(9, ButtonState::Normal);
  SetButton(10, ButtonState::Hidden);
  // Busy state is not touched here, so during a job button 9 is only recorded as Normal and still
  // shows Disabled.
  SetButton(1, ButtonState::Normal);
}

void CPatchDlg::RebuildServerVersionText() {
  const std::string latest = engine_.GetLatestVersion();
  serverVersionText_ = StringTable::Text("LATEST_VERSION") +
                       (latest.empty() ? StringTable::Text("UNKNOWN") : ShortenShownVersion(latest));
  view_.SetVersionTexts(currentVersionText_, serverVersionText_);
}

void CPatchDlg::SendCheckVersionReply() {
  reporter_->SendCheckVersionReply(engine_.GetLocalVersion(), engine_.GetLatestVersion());
}

// Only in the update-by-platform mode, which the result ends.
void CPatchDlg::SendPlatformResult(bool succeeded) {
  // The reporter tells whether the result was sent, and the window closes only then.
  if (reporter_->SendUpdateResult(succeeded, engine_.GetLocalVersion(), engine_.GetLatestVersion())) Close();
}

void CPatchDlg::Report(const std::string& text, int code) { SendUsageReport(text, code); }

void CPatchDlg::RunOnWindowThread(std::function<void()> work) {
  // On the window thread the work runs at once unless the window is closed. From other threads it
  // is queued and a wake-up is posted; once window_ is zero the work stays queued and never runs.
  if (std::this_thread::get_id() == windowThread_) {
    if (!closed_) work();
    return;
  }
  std::lock_guard<std::mutex> lock(workerMutex_);
  workerCalls_.push_back(std::move(work));
  if (window_ != 0) platform::PostMessage(window_, kRunWorkerCallsMessage, 0, 0);
}

void CPatchDlg::DrainWorkerCalls() {
  std::deque<std::function<void()>> calls;
  {
    std::lock_guard<std::mutex> lock(workerMutex_);
    // Swapping the queue out under the lock lets stage threads keep queueing while these calls
    // run. If a call closes the window, the remaining calls are dropped.
    calls.swap(workerCalls_);
  }
  for (auto& call : calls) {
    if (closed_) return;
    call();
  }
}
