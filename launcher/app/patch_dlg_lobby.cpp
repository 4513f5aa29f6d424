// The lobby content at the window: its downloads run beside the window's
// messages, so a slow lobby server holds the start no longer than one
// downloader time-out, and the window stays alive meanwhile.
#include "common/launcher_log.h"
#include "launcher/app/lobby_texts.h"
#include "launcher/app/patch_dlg.h"
#include "launcher/update/string_table.h"

void CPatchDlg::FetchLobbyContent(const std::vector<LobbyGroup>& groups, std::function<void()> then) {
  if (lobby_.Fetching()) {
    LauncherLog("lobby content: still fetching, not fetched again");
    if (then) then();
    return;
  }
  const LayoutValues empty;
  lobby_.SetSources(settings_.layout ? settings_.layout->values : empty, engine_.GetLauncherFolder());
  lobby_.SetTimeLimits(settings_.lobbyTimeLimits);

  std::shared_ptr<Relay> relay = relay_;
  auto status = [relay](const char* key) {
    std::lock_guard<std::mutex> lock(relay->mutex);
    if (CPatchDlg* dlg = relay->dlg)
      dlg->RunOnWindowThread([dlg, key] { dlg->SetStatus(StringTable::Text(key)); });
  };
  auto done = [relay, then] {
    std::lock_guard<std::mutex> lock(relay->mutex);
    if (CPatchDlg* dlg = relay->dlg) dlg->RunOnWindowThread([dlg, then] { dlg->OnLobbyFetched(then); });
  };
  if (!lobby_.StartFetch(groups, status, done)) {
    if (then) then();
    return;
  }
  // Only a player waits in front of the window; a platform's run stays hidden.
  if (settings_.launchMode == 0 && keepHidden_)
    platform::SetTimer(window_, kLobbyShowTimerId, kLobbyShowAfterMs);
}

void CPatchDlg::OnLobbyFetched(const std::function<void()>& then) {
  platform::KillTimer(window_, kLobbyShowTimerId);
  lobby_.FinishFetch();
  if (then) then();
}

void CPatchDlg::OnLobbyShowTimer() {
  platform::KillTimer(window_, kLobbyShowTimerId);
  if (!lobby_.Fetching() || !keepHidden_) return;
  LauncherLog("lobby content still loading after %u ms: the window shows", kLobbyShowAfterMs);
  keepHidden_ = false;
}

void CPatchDlg::ReadBulletin() {
  lobby_.ReadBulletin([this] {
    // A box would hold a platform's unattended run.
    if (settings_.launchMode == 0)
      view_.ShowMessage(lobby_texts::kBulletinMissing, lobby_texts::kErrorTitle,
                        platform::MessageBoxButtons::Ok);
  });
}
