// Every call of the main window into the stages of the launcher's
// self-update and of the client's installation, commit and clean-up.
#include "common/launcher_log.h"
#include "launcher/app/patch_dlg.h"
#include "launcher/update/launcher_messages.h"

void CPatchDlg::StartFetchLauncherList() {
  if (!engine_.StartStage(&CUpdateModule::FetchLauncherListThread))
    LauncherLog("launcher list stage not started");
}

void CPatchDlg::RunCompareLauncherFileList() { engine_.CompareLauncherFileList(); }

void CPatchDlg::RunStartLauncherDownload() { engine_.StartLauncherDownload(); }

void CPatchDlg::StartInstallLauncherFiles() {
  if (!engine_.StartStage(&CUpdateModule::InstallLauncherFilesThread))
    LauncherLog("launcher install stage not started");
}

void CPatchDlg::StartOrganisePacks() {
  if (!engine_.StartStage(&CUpdateModule::OrganisePacksThread)) LauncherLog("organiser stage not started");
}

void CPatchDlg::StartInstallClientFiles() {
  if (!engine_.StartStage(&CUpdateModule::InstallClientFilesThread)) LauncherLog("install stage not started");
}

void CPatchDlg::StartCleanup() {
  if (!engine_.StartStage(&CUpdateModule::CleanupThread)) LauncherLog("clean-up stage not started");
}

// TEMPORARY until the stage lands — the lead removes these at merge.
// Pass-throughs that send what each stage sends on success.
namespace {
void SendToWindow(uint32_t message) {
  if (CUpdateModule* engine = CUpdateModule::Current())
    platform::SendMessage(engine->GetWindow(), message, 0, 0);
}
}  // namespace
// TEMPORARY until the stage lands — the lead removes these at merge.
void CUpdateModule::FetchLauncherListThread() { SendToWindow(LM_VERIFY_LAUNCHER_FILES); }
// TEMPORARY until the stage lands — the lead removes these at merge.
void CUpdateModule::CompareLauncherFileList() { SendToWindow(LM_DOWNLOAD_LAUNCHER_FILES); }
// TEMPORARY until the stage lands — the lead removes these at merge.
void CUpdateModule::StartLauncherDownload() { SendToWindow(LM_PREPARE_CLIENT_DOWNLOAD); }
// TEMPORARY until the stage lands — the lead removes these at merge.
void CUpdateModule::InstallLauncherFilesThread() { SendToWindow(LM_CHECK_LAUNCHER); }
