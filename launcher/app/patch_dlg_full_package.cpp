// The full client package: its download's progress, its unpacking, and the
// version check that follows.
#include <cstdio>

#include "common/launcher_log.h"
#include "launcher/app/patch_dlg.h"
#include "launcher/app/patch_dlg_texts.h"
#include "launcher/update/engine_texts.h"
#include "launcher/update/launcher_messages.h"

namespace texts = patch_dlg_texts;

bool CPatchDlg::HandleFullPackageMessage(uint32_t message, platform::WParam wParam, platform::LParam lParam) {
  switch (message) {
    case LM_FULL_PACKAGE_PROGRESS:
      OnFullPackageProgress(static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
      return true;
    case LM_FULL_PACKAGE_DOWNLOADED:
      OnFullPackageDownloaded(wParam == 1);
      return true;
    case LM_UNZIP_FAILED:
      if (wParam == 1) {
        // Refused for its signature: the player learns it was no damage
        // of their own.
        const std::string archive = engine_.FullPackageArchivePath();
        _tstringA text;
        text.Format(1, engine_texts::kSignatureRefused,
                    archive.substr(archive.find_last_of('\\') + 1).c_str());
        OnFullPackageFailed(text.c_str());
      } else {
        OnFullPackageFailed(texts::kUnpackFailed);
      }
      return true;
    case LM_UNZIP_DONE:
      // The unpacked client brings its own lobby lists.
      FetchLobbyContent(kUnpackedLobbyGroups, [this] { SendSelf(LM_START_CHECK); });
      return true;
    default:
      return false;
  }
}

void CPatchDlg::OnFullPackageProgress(uint32_t receivedMb, uint32_t totalMb) {
  SetStatus(texts::kDownloadingFiles);
  char size[64];
  std::snprintf(size, sizeof size, "%.2fMB / %.2fMB", static_cast<double>(receivedMb),
                static_cast<double>(totalMb));
  sizeText_ = size;
  view_.SetSizeText(sizeText_);
  // A package of less than one MiB has no whole MiB to divide by.
  SetTotalProgress(totalMb != 0 ? static_cast<double>(receivedMb) / totalMb : 0.0);
}

void CPatchDlg::OnFullPackageDownloaded(bool succeeded) {
  if (!succeeded) {
    OnFullPackageFailed(texts::kFileDownloadFailed);
    return;
  }
  SetStatus(texts::kUnpackingFiles);
  if (!engine_.StartStage(&CUpdateModule::FullPackageUnpackThread)) {
    LauncherLog("full package unpacking not started");
    OnFullPackageFailed(texts::kUnpackFailed);
  }
}

// The player gets the box; a platform's unattended run its failure instead.
void CPatchDlg::OnFullPackageFailed(const char* text) {
  LauncherLog("%s", text);
  SetStatus(text);
  if (EndFailedPlatformRun()) return;
  SetBusy(false);
  if (settings_.launchMode == 0) view_.ShowMessage(text, settings_.programName);
}
