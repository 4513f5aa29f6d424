/*
 * Shows the controller's state in a skinned layered window. Each setter only stores its text or
 * state and marks the picture dirty. Paint runs on the paint timer, on a button change from the
 * mouse and when the window is shown; it composes through the composer, draws a shown page over
 * that, and hands the canvas to the window. Mouse events go to the page router while a page is
 * shown, and to the buttons otherwise. Stage snapshots follow each composition that the window
 * shows.
 */
#include "launcher/ui/windowed_view.h"

#include "common/launcher_log.h"
#include "launcher/ui/window_input.h"
#include "platform/screen.h"

CWindowedView::CWindowedView(const WindowSkin& skin, const std::string& title,
                             std::unique_ptr<platform::LayeredWindow> window, CProgressSpinner::Clock clock,
                             std::string snapshotFolder)
    : composer_(skin, std::move(clock)), window_(std::move(window)), snapshots_(std::move(snapshotFolder)) {
  // Without a background there is no size for a canvas or window, so the view runs with no window
  // and the calls that check window_ do nothing.
  if (composer_.Width() <= 0 || composer_.Height() <= 0) {
    LauncherLog("window background %s not loaded; no window", skin.backgroundPath.c_str());
    window_.reset();
    return;
  }
  canvas_ = platform::CreateCanvas(composer_.Width(), composer_.Height());
  // A window passed in is kept; otherwise one is made with the background's size.
  if (!window_) window_ = platform::CreateLayeredWindow(title, composer_.Width(), composer_.Height());
  if (!window_) return;
  window_->SetMouseHandler([this](const platform::MouseEvent& event) { HandleMouse(event); });
  window_->SetKeyHandler([this](const platform::KeyEvent& event) { HandleKey(event); });
}

void CWindowedView::SetCommandTarget(platform::WindowHandle owner) {
  owner_ = owner;
  for (ImageButton& button : composer_.Buttons()) button.SetOwner(owner);
  if (!window_) return;
  // Closing the window is what the close button does.
  window_->SetCloseHandler([this] {
    // Posted rather than sent, so the controller handles it from its message queue like a button
    // press.
    if (owner_ != 0) platform::PostMessage(owner_, platform::WM_COMMAND, 1, 0);
  });
  window_->SetActivationHandler([this](bool active) {
    if (owner_ != 0) platform::PostMessage(owner_, platform::WM_ACTIVATEAPP, active ? 1 : 0, 0);
  });
}

void CWindowedView::SetStatusText(const std::string& text) {
  texts_.status = text;
  // Drawn at the next paint timer tick, not now; the other setters do the same.
  dirty_ = true;
}

void CWindowedView::SetSpeedText(const std::string& text) {
  texts_.speed = text;
  dirty_ = true;
}

void CWindowedView::SetTimeText(const std::string& text) {
  texts_.time = text;
  dirty_ = true;
}

void CWindowedView::SetSizeText(const std::string& text) {
  texts_.size = text;
  dirty_ = true;
}

void CWindowedView::SetVersionTexts(const std::string& current, const std::string& server) {
  texts_.currentVersion = current;
  texts_.serverVersion = server;
  dirty_ = true;
}

void CWindowedView::SetTotalProgress(double value) {
  texts_.progress = value;
  dirty_ = true;
}

void CWindowedView::SetSpinner(bool on) {
  if (on) {
    composer_.Progress().StartSpinner();
  } else {
    composer_.Progress().StopSpinner();
  }
  dirty_ = true;
}

void CWindowedView::SetButtonState(int index, ButtonState state) {
  if (index < 0 || index >= kButtonCount) return;
  composer_.Buttons()[index].SetState(state);
  dirty_ = true;
}

void CWindowedView::SetVisible(bool visible, bool bringToFront) {
  if (!window_) return;
  if (!visible) {
    window_->SetVisible(false);
    return;
  }
  dirty_ = true;
  // Composing before showing puts the current state on the screen, not the last picture the window
  // was given.
  Paint();
  window_->SetVisible(true);
  // The picture composed while hidden is the one now shown.
  if (flags_.ready && !flags_.minimised) {
    paintedOnce_ = true;
    // Paint ran while the window was still hidden, and StageSnapshots::Composed ignores a hidden
    // window, so the snapshot is taken here once the window is shown.
    snapshots_.Composed(*canvas_, *window_, texts_.status);
  }
  if (bringToFront) window_->BringToFront();
}

void CWindowedView::Minimise() {
  if (window_) window_->Minimise();
}

bool CWindowedView::ChooseFile(const std::string& defaultExtension, const std::string& filter,
                               std::string& path) {
  return platform::ChooseOpenFile(defaultExtension, filter, path);
}

platform::MessageBoxAnswer CWindowedView::ShowMessage(const std::string& text, const std::string& title,
                                                      platform::MessageBoxButtons buttons,
                                                      platform::MessageBoxIcon icon) {
  return platform::ShowMessageBox(text, title, buttons, icon);
}

void CWindowedView::OnPaintTimer() {
  // The grab comes before this tick's paint, so it pairs the screen with the picture given at an
  // earlier tick.
  if (window_ && canvas_) snapshots_.Tick(*window_, *canvas_);
  // The spinner moves with the clock, so it needs every tick.
  if (dirty_ || composer_.Progress().Spinner()) Paint();
}

int CWindowedView::RunLoop() { return platform::RunScreenMessageLoop(); }

void CWindowedView::Paint() {
  if (!Usable()) return;
  // Keep hidden wins over showing: each paint hides a visible window until the controller clears
  // the flag.
  if (flags_.keepHidden && window_->IsVisible()) window_->SetVisible(false);
  if (!flags_.ready || flags_.minimised) return;
  composer_.Compose(*canvas_, texts_);
  // The page goes over the composed picture, so it covers anything the skin draws in its area.
  if (platform::Browser* page = ShownPage()) page->DrawInto(*canvas_);
  window_->Update(*canvas_);
  dirty_ = false;
  // A picture composed for a hidden window was never seen: the page's
  // readiness wait is for a window on the screen.
  if (window_->IsVisible()) paintedOnce_ = true;
  snapshots_.Composed(*canvas_, *window_, texts_.status);
}

void CWindowedView::HandleMouse(const platform::MouseEvent& event) {
  if (platform::Browser* page = ShownPage()) {
    const PageMouse route = pageMouse_.Route(page->Area(), event);
    if (route.leavePage) page->SendMouse({platform::MouseEventKind::Leave, event.x, event.y, event.leftDown});
    if (route.toPage) {
      page->SendMouse(event);
      return;
    }
  }
  const MouseOutcome outcome = RouteMouse(composer_.Buttons(), event);
  if (outcome.startDrag && window_) window_->StartDrag();
  // Button changes are painted at once instead of waiting for the timer.
  if (outcome.buttonsChanged) Paint();
}

void CWindowedView::HandleKey(const platform::KeyEvent& event) {
  // The window itself takes no keys.
  platform::Browser* page = ShownPage();
  // Keys reach the page only while the pointer is over it; otherwise they are dropped.
  if (page && pageMouse_.PointerOverPage()) page->SendKey(event);
}

bool CWindowedView::CreateBrowser(const std::string& url, const platform::Rect& area) {
  browser_ = std::make_unique<CBrowserHost>(browserFactory_);
  if (!browser_->Create(url, area.x, area.y, area.width, area.height, owner_, kBrowserChildStyle)) {
    browser_.reset();
    return false;
  }
  // The page's new frames reach the window at the next paint timer.
  browser_->Browser()->SetFrameHandler([this] {
    // A page still loading hidden does not mark the picture dirty.
    if (ShownPage()) dirty_ = true;
  });
  return true;
}

bool CWindowedView::BrowserReady() { return browser_ && browser_->IsPageReady(); }

void CWindowedView::ShowBrowser(const platform::Rect& repaintArea) {
  // The whole picture is composed at once, so any repaint covers the area.
  (void)repaintArea;
  if (!browser_) return;
  browser_->Show();
  dirty_ = true;
}

platform::Browser* CWindowedView::ShownPage() {
  platform::Browser* page = browser_ ? browser_->Browser() : nullptr;
  // Null while there is no page or it is still hidden, which sends all mouse input to the buttons
  // and keeps the page out of the picture.
  return page && page->IsVisible() ? page : nullptr;
}
