// Button 11: the player picks an offline package to apply.
#include "common/launcher_log.h"
#include "launcher/app/patch_dlg.h"
#include "launcher/app/patch_dlg_texts.h"
#include "launcher/update/string_table.h"

namespace texts = patch_dlg_texts;

void CPatchDlg::ChooseManualPatch() {
  LauncherLog("%s", texts::kPackageButton);
  SetBusy(true);
  for (int button = 9; button <= 12; ++button) SetButton(button, ButtonState::Disabled);
  std::string path;
  if (!view_.ChooseFile(texts::kPackagePattern, StringTable::Text("MANUAL_PATCH_DIALOG_FILE_FORMAT"), path)) {
    LauncherLog("%s", texts::kFileChoiceFailed);
    path.clear();
  }
  settings_.packagePath = path;
  if (path.empty()) {
    ErrorButtons();
    IdleButtons();
    return;
  }
  engine_.StartManualPatch(path);
}

// The engine has logged and shown why; the player gets the window with the
// error buttons, a platform its failure.
void CPatchDlg::OnManualPatchFailed() {
  SetTotalProgress(1.0);
  if (EndFailedPlatformRun()) return;
  ErrorButtons();
  keepHidden_ = false;
}
