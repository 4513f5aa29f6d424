// Every call of the main window into the stages of the launcher's
// self-update and of the client's installation, commit and clean-up.
#include "common/launcher_log.h"
#include "launcher/app/patch_dlg.h"
#include "launcher/update/launcher_messages.h"

// When the engine refuses a stage, this only logs it and sends the window no message.
void CPatchDlg::StartFetchLauncherList() {
  if (!engine_.StartStage(&CUpdateModule::FetchLauncherListThread))
    LauncherLog("launcher list stage not started");
}

// This runs directly on the engine, not through StartStage like the Start methods here.
void CPatchDlg::RunCompareLauncherFileList() { engine_.CompareLauncherFileList(); }

void CPatchDlg::RunStartLauncherDownload() { engine_.StartLauncherDownload(); }

void CPatchDlg::StartInstallLauncherFiles() {
  if (!engine_.StartStage(&CUpdateModule::InstallLauncherFilesThread))
    LauncherLog("launcher install stage not started");
}

void CPatchDlg::StartOrganisePacks() {
  if (!engine_.StartStage(&CUpdateModule::OrganisePacksThread)) LauncherLog("organiser stage not started");
}

// Called from LM_INSTALL_CLIENT_FILES in HandleFinishMessage.
void CPatchDlg::StartInstallClientFiles() {
  if (!engine_.StartStage(&CUpdateModule::InstallClientFilesThread)) LauncherLog("install stage not started");
}

// Called from LM_FINALISE, which OnInstallDone sends.
void CPatchDlg::StartCleanup() {
  if (!engine_.StartStage(&CUpdateModule::CleanupThread)) LauncherLog("clean-up stage not started");
}
