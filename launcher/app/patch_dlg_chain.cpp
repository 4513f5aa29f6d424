// The automatic update chain: version check, comparison, network error, the
// launcher's own files, the client file list and the downloader's start, and
// the pack organiser's messages.
#include "common/launcher_log.h"
#include "launcher/app/layout_file.h"
#include "launcher/app/patch_dlg.h"
#include "launcher/app/patch_dlg_texts.h"
#include "launcher/update/fetcher_contract.h"
#include "launcher/update/launcher_messages.h"
#include "launcher/update/string_table.h"
#include "platform/clock.h"

namespace texts = patch_dlg_texts;

// Returns false for messages it does not handle, so WindowProc can offer them to the next handler.
bool CPatchDlg::HandleChainMessage(uint32_t message, platform::WParam wParam, platform::LParam lParam) {
  switch (message) {
    case LM_START_CHECK:
      // The job lock goes on, and the engine gets the current line (1 telecom, 0 netcom, as last
      // saved by OnLineChange).
      SetBusy(true);
      engine_.SelectUpdateLine(line_);
      IdleButtons();
      return true;
    case LM_FETCH_UPDATE_INFO:
      // A stage that fails to start is only logged; the job lock stays on.
      if (!engine_.StartStage(&CUpdateModule::ProbeUpdateCfgThread)) LauncherLog("probe stage not started");
      return true;
    case LM_NETWORK_ERROR:
      OnNetworkError();
      return true;
    case LM_COMPARE_DONE:
      OnCompareDone();
      return true;
    case LM_CHECK_LAUNCHER:
      StartFetchLauncherList();
      return true;
    case LM_LAUNCHER_LIST_FAILED:
      engine_.SetLog(CUpdateModule::kLogWindow, "%s", texts::kLauncherListFailed);
      SetStatus(texts::kLauncherListFailed);
      ErrorButtons();
      // In mode 2 this reports the failure, which may close the window.
      SendPlatformResult(false);
      return true;
    case LM_VERIFY_LAUNCHER_FILES:
      SetStatus(texts::kVerifyingFiles);
      RunCompareLauncherFileList();
      return true;
    case LM_LAUNCHER_LIST_BAD:
      engine_.SetLog(CUpdateModule::kLogWindow, "%s", texts::kLauncherListBad);
      SetStatus(texts::kLauncherListBad);
      ErrorButtons();
      SendPlatformResult(false);
      return true;
    case LM_DOWNLOAD_LAUNCHER_FILES:
      SetStatus(texts::kDownloadingLauncherFiles);
      RunStartLauncherDownload();
      return true;
    case LM_INSTALL_LAUNCHER_FILES:
      SetStatus(texts::kInstallingLauncherFiles);
      StartInstallLauncherFiles();
      return true;
    case LM_REDO_CLIENT_LIST:
      IdleButtons();
      // The client list is fetched again at once through the same message as a first fetch.
      SendSelf(LM_PREPARE_CLIENT_DOWNLOAD);
      return true;
    case LM_PREPARE_CLIENT_DOWNLOAD:
      if (!engine_.StartStage(&CUpdateModule::FetchClientListThread))
        LauncherLog("client list stage not started");
      return true;
    case LM_CLIENT_LIST_FAILED:
      ErrorButtons();
      SendPlatformResult(false);
      return true;
    case LM_START_FETCHER:
      OnStartFetcher();
      return true;
    case LM_FETCHER_STARTED:
      if (!engine_.StartStage(&CUpdateModule::BuildDownloadListThread))
        LauncherLog("download list stage not started");
      return true;
    case LM_UPDATE_INFO_ERROR:
      SetStatus(StringTable::Text("DOWNLOADED_ALLINFO_ERROR"));
      ErrorButtons();
      return true;
    case LM_ENABLE_ORGANISE:
      // If a job is running, the button is only recorded as Normal until the lock lifts.
      SetButton(12, ButtonState::Normal);
      return true;
    case LM_ORGANISE_PACKS:
      SetBusy(true);
      StartOrganisePacks();
      // The bar starts full until the organiser's first progress message.
      SetTotalProgress(1.0);
      SetStatus(texts::kOrganiseStarting);
      return true;
    case LM_ORGANISE_PROGRESS:
      // The organiser posts entry counts (done, total).
      SetStatus(texts::kOrganising);
      // For example, wParam 30 and lParam 120 give 0.25; a zero total shows 0 instead of dividing
      // by zero.
      SetTotalProgress(lParam == 0 ? 0.0 : static_cast<double>(wParam) / static_cast<double>(lParam));
      return true;
    case LM_ORGANISE_DONE:
      SetStatus(texts::kOrganiseDone);
      // When organising ends, installing the client files starts at once.
      SendSelf(LM_INSTALL_CLIENT_FILES);
      return true;
    case LM_PROGRESS_OVERLAY_ON:
      view_.SetSpinner(true);
      return true;
    case LM_PROGRESS_OVERLAY_OFF:
      view_.SetSpinner(false);
      return true;
    case LM_LINE_TELECOM:
      OnLineChange(true);
      return true;
    case LM_LINE_NETCOM:
      OnLineChange(false);
      return true;
    default:
      return false;
  }
}

void CPatchDlg::OnCompareDone() {
  compared_ = true;
  // With -repair, the first comparison hands over to the repair check and returns; the update
  // decision waits until repairChecked_ is set.
  if (settings_.repair && !repairChecked_) {
    StartRepairCheck();
    return;
  }
  bool parseFailed = false;
  const bool needUpdate = NeedUpdate(parseFailed);
  const int mode = settings_.launchMode;
  if (needUpdate) {
    SetStatus(texts::kStartingUpdate);
    SetButton(9, ButtonState::Normal);
    LauncherLog("%s", texts::kCompareNeedUpdate);
    SendCheckVersionReply();
    // In mode 1, the check-version mode, the version reply is the whole job, so the window closes
    // whether or not an update is needed.
    if (mode == 1) {
      Close();
      return;
    }
    // Only mode 0 reveals the window for the update; in mode 2 keepHidden_ stays as it was.
    if (mode == 0) keepHidden_ = false;
  } else {
    SendCheckVersionReply();
    // Mode 2 reports success only when no update is needed.
    if (mode == 2) SendPlatformResult(true);
    if (mode == 1 || mode == 2) {
      Close();
      return;
    }
    SetStatus(StringTable::Text("CLICK_START_BTN"));
    SetTotalProgress(1.0);
    SetButton(9, ButtonState::Hidden);
    LauncherLog("%s", texts::kCompareLatest);
    // LM_FINISH may close the window, so closed_ is checked before the version text is rebuilt.
    SendSelf(LM_FINISH);
    if (closed_) return;
  }
  RebuildServerVersionText();
  // If the update configuration could not be read, no update starts even when one is needed: the
  // status says so, button 9 is hidden and the job lock lifts.
  if (parseFailed) {
    SetStatus(texts::kUpdateCfgBad);
    SetButton(0, ButtonState::Normal);
    SetButton(9, ButtonState::Hidden);
    SetBusy(false);
  } else if (needUpdate) {
    StartUpdate();
  }
}

// Also what button 9 runs.
void CPatchDlg::StartUpdate() {
  LauncherLog("%s", texts::kPlayerStartsUpdate);
  SetBusy(true);
  bool parseFailed = false;
  // NeedUpdate is asked again, so a click on button 9 uses the engine's current answer and not the
  // comparison's.
  const bool needUpdate = NeedUpdate(parseFailed);
  // Both: an unreadable copy still leaves the versions compared. Told first,
  // as the next message may end the window.
  if (parseFailed) {
    engine_.SetLog(CUpdateModule::kLogFile, "%s", texts::kTempVersionBad);
    SetStatus(texts::kTempVersionBad);
  }
  // After a network error outside package mode, the launcher check is skipped and the flow goes
  // straight to LM_FINISH.
  if (needUpdate) SendSelf(networkError_ && !engine_.IsPackageMode() ? LM_FINISH : LM_CHECK_LAUNCHER);
  if (closed_) return;
  // Buttons 9 to 12 are recorded as Disabled, so they stay disabled after the lock lifts until a
  // handler sets them again.
  for (int button = 9; button <= 12; ++button) SetButton(button, ButtonState::Disabled);
}

void CPatchDlg::OnNetworkError() {
  RebuildServerVersionText();
  SetStatus(StringTable::Text("CONNECT_NETWORK_ERROR"));
  networkError_ = true;
  // A network error counts as a comparison, so the platform's version query still gets a reply.
  compared_ = true;
  SendCheckVersionReply();
  if (EndFailedPlatformRun()) return;
  // In mode 0 the window is shown and the buttons unlock.
  keepHidden_ = false;
  SetBusy(false);
}

bool CPatchDlg::EndFailedPlatformRun() {
  if (settings_.launchMode == 1) {
    Close();
    return true;
  }
  if (settings_.launchMode == 2) {
    SendPlatformResult(false);
    // In mode 2 the return value tells whether the reporter's result closed the window.
    return closed_;
  }
  return false;
}

void CPatchDlg::OnStartFetcher() {
  downloadStart_ = platform::TickCount();
  // A missing downloader is reported in the status, both logs and a message box.
  if (!StartHidden(fetcher::kProgramName)) {
    _tstringA text;
    text.Format(1, texts::kProgramMissing, fetcher::kProgramName);
    SetStatus(text);
    LauncherLog("%s", text.c_str());
    engine_.SetLog(CUpdateModule::kLogFile, "%s", text.c_str());
    view_.ShowMessage(text, "ERROR");
  }
  // The wait blocks the window thread for fetcher::kStartWaitMs. LM_FETCHER_STARTED follows even
  // when the start failed.
  platform::SleepMs(fetcher::kStartWaitMs);
  SendSelf(LM_FETCHER_STARTED);
}

void CPatchDlg::OnLineChange(bool telecom) {
  // line_ changes even when saving fails, and the new line applies at the next LM_START_CHECK.
  line_ = telecom ? 1 : 0;
  if (settings_.layout && !SaveNetType(*settings_.layout, telecom ? "telecom" : "netcom"))
    LauncherLog("the network line could not be saved in %s", settings_.layout->path.c_str());
}
