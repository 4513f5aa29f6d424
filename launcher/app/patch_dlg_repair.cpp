// The "-repair" run: after the version check the installed files are
// verified against the installed lists; the damaged ones are forgotten by the
// engine, so the update that follows fetches and installs exactly those
// through the downloader program, as for any update.
#include <cstdio>

#include "common/launcher_log.h"
#include "launcher/app/patch_dlg.h"

namespace {

// The text goes through a 64-byte buffer; snprintf cuts anything longer.
std::string FormatToRepair(size_t count) {
  char text[64];
  std::snprintf(text, sizeof text, repair_texts::kToRepair, static_cast<unsigned>(count));
  return text;
}

}  // namespace

// Shows the window, empties the bar and disables buttons 9 to 12 before verifying begins.
void CPatchDlg::StartRepairCheck() {
  keepHidden_ = false;
  SetStatus(repair_texts::kVerifying);
  SetTotalProgress(0.0);
  for (int button = 9; button <= 12; ++button) SetButton(button, ButtonState::Disabled);
  LauncherLog("repair: verifying the installed files");
  // The callbacks hold the shared relay instead of this object. Each takes the relay's mutex, does
  // nothing when relay->dlg is null, and otherwise posts its work to the window thread.
  std::shared_ptr<Relay> relay = relay_;
  repairCheck_ = std::make_unique<RepairCheck>(
      engine_.GetLauncherFolder(),
      [relay](double value) {
        std::lock_guard<std::mutex> lock(relay->mutex);
        if (CPatchDlg* dlg = relay->dlg)
          dlg->RunOnWindowThread([dlg, value] { dlg->SetTotalProgress(value); });
      },
      [relay](bool listsRead, const DamageReport& report) {
        std::lock_guard<std::mutex> lock(relay->mutex);
        if (CPatchDlg* dlg = relay->dlg)
          dlg->RunOnWindowThread([dlg, listsRead, report] { dlg->OnRepairChecked(listsRead, report); });
      });
}

void CPatchDlg::OnRepairChecked(bool listsRead, const DamageReport& report) {
  repairChecked_ = true;
  // Unreadable lists are only logged: the check still ends in OnCompareDone, with whatever the
  // report holds.
  if (!listsRead) LauncherLog("repair: the installed lists could not be read; nothing verified");
  std::vector<std::string> client, launcher;
  for (const DamagedEntry& entry : report.client) client.push_back(entry.name);
  for (const DamagedEntry& entry : report.launcher) launcher.push_back(entry.name);
  // Each damaged entry is logged with its kind of damage, client entries first.
  for (const auto* list : {&report.client, &report.launcher}) {
    for (const DamagedEntry& entry : *list) {
      LauncherLog("repair: %s %s", entry.name.c_str(), DamageText(entry.damage));
    }
  }
  LauncherLog("%s", FormatToRepair(client.size() + launcher.size()).c_str());
  LauncherLog("repair: %llu bytes verified", static_cast<unsigned long long>(report.checkedBytes));
  // Damaged entries are forgotten by the engine, so the following update fetches them again.
  // NeedUpdate reads repairPending_.
  repairPending_ = !report.Empty();
  if (repairPending_) {
    engine_.ForgetInstalledEntries(client, launcher);
  } else {
    SetStatus(repair_texts::kIntact);
  }
  OnCompareDone();
}

// Pending repairs force an update even when the engine sees none; parseFailed still comes only
// from the engine.
bool CPatchDlg::NeedUpdate(bool& parseFailed) {
  const bool engineSays = engine_.CheckNeedUpdate(parseFailed);
  return engineSays || repairPending_;
}
