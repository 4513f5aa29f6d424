// The buttons' commands: each button posts WM_COMMAND with its index.
#include "common/launcher_log.h"
#include "launcher/app/patch_dlg.h"
#include "launcher/app/patch_dlg_texts.h"
#include "launcher/update/fetcher_contract.h"
#include "launcher/update/launcher_messages.h"
#include "platform/shell.h"

namespace texts = patch_dlg_texts;

namespace {

constexpr int kFirstLobbyButton = 13;

}  // namespace

void CPatchDlg::OnCommand(int command) {
  const LayoutValues empty;
  const LayoutValues& values = settings_.layout ? settings_.layout->values : empty;
  if ((command == 9 || command == 11 || command == 12) && !Offered(command)) {
    // A click that raced the button's disabling, or a stray message.
    LauncherLog("button %d is not offered now: its command is ignored", command);
    return;
  }
  switch (command) {
    case 1:
      CloseAction();
      return;
    case 2:
      minimised_ = true;
      SyncViewFlags();
      view_.Minimise();
      return;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8: {
      const auto button = values.buttons.find(command);
      if (button != values.buttons.end()) OpenLink(button->second.url);
      return;
    }
    case 9:
      StartUpdate();
      if (!closed_) SetButton(10, ButtonState::Normal);
      return;
    case 10:
      ConfirmAndClose(values);
      return;
    case 11:
      ChooseManualPatch();
      return;
    case 12:
      AskOrganisePacks();
      return;
    case 13:
    case 14:
    case 15:
    case 16: {
      const size_t lobby = static_cast<size_t>(command - kFirstLobbyButton);
      if (lobby < values.lobbyButtons.size()) OpenLink(values.lobbyButtons[lobby].url);
      return;
    }
    default:
      return;
  }
}

void CPatchDlg::OpenLink(const std::string& url) {
  if (url.empty() || !platform::ShellOpen(url)) LauncherLog("link \"%s\" not opened", url.c_str());
}

void CPatchDlg::CloseAction() {
  LauncherLog("%s", texts::kPlayerCloses);
  const platform::WindowHandle downloader = platform::FindWindow(nullptr, fetcher::kWindowTitle);
  if (downloader == 0) {
    Close();
    return;
  }
  // The downloader answers with FM_CLOSE_LAUNCHER once it has stopped.
  platform::SendMessage(downloader, FM_STOP, 0, 0);
}

void CPatchDlg::ConfirmAndClose(const LayoutValues& values) {
  const auto button = values.buttons.find(10);
  if (button != values.buttons.end() && !button->second.confirmText.empty()) {
    view_.SetVisible(false);
    const platform::MessageBoxAnswer answer = view_.ShowMessage(
        button->second.confirmText, texts::kReminderTitle, platform::MessageBoxButtons::YesNo);
    ShowAgain();
    if (answer != platform::MessageBoxAnswer::Yes) return;
  }
  CloseAction();
}

void CPatchDlg::AskOrganisePacks() {
  view_.SetVisible(false);
  const platform::MessageBoxAnswer answer =
      view_.ShowMessage(texts::kOrganiseQuestion, texts::kReminderTitle, platform::MessageBoxButtons::YesNo);
  ShowAgain();
  if (answer == platform::MessageBoxAnswer::Yes) SendSelf(LM_ORGANISE_PACKS);
  // Not left pressed: a pressed button posts its command again when the
  // pointer merely moves over it.
  if (!closed_) SetButton(12, ButtonState::Normal);
}

// After a box that hid it: the window comes back as it was.
void CPatchDlg::ShowAgain() {
  if (closed_) return;
  SyncViewFlags();
  view_.SetVisible(true);
}
