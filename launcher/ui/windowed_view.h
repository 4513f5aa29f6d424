// The main window on a screen: the skin composed into one picture and shown
// in a layered window. Setters only record; the picture is recomposed at the
// controller's paint timer and after input, on the controller's thread.
#pragma once

#include <memory>
#include <string>

#include "launcher/ui/browser_host.h"
#include "launcher/ui/main_view.h"
#include "launcher/ui/page_input.h"
#include "launcher/ui/stage_snapshots.h"
#include "launcher/ui/window_composer.h"
#include "launcher/ui/window_skin.h"
#include "platform/canvas.h"
#include "platform/layered_window.h"

class CWindowedView : public IMainView {
 public:
  // Without a `window` one is made on the screen. With a `snapshotFolder`
  // the window's stages are saved there (stage_snapshots.h).
  CWindowedView(const WindowSkin& skin, const std::string& title,
                std::unique_ptr<platform::LayeredWindow> window = nullptr, CProgressSpinner::Clock clock = {},
                std::string snapshotFolder = {});

  // False when the window could not be made or the skin has no background.
  bool Usable() const { return window_ && canvas_; }

  void SetStatusText(const std::string& text) override;
  void SetSpeedText(const std::string& text) override;
  void SetTimeText(const std::string& text) override;
  void SetSizeText(const std::string& text) override;
  void SetVersionTexts(const std::string& current, const std::string& server) override;
  void SetTotalProgress(double value) override;
  void SetSpinner(bool on) override;
  void SetButtonState(int index, ButtonState state) override;
  void SetVisible(bool visible, bool bringToFront) override;
  void Minimise() override;
  bool ChooseFile(const std::string& defaultExtension, const std::string& filter, std::string& path) override;
  platform::MessageBoxAnswer ShowMessage(const std::string& text, const std::string& title,
                                         platform::MessageBoxButtons buttons,
                                         platform::MessageBoxIcon icon) override;
  void SetCommandTarget(platform::WindowHandle owner) override;
  void SetFlags(const ViewFlags& flags) override { flags_ = flags; }
  void OnPaintTimer() override;
  int RunLoop() override;

  // The web page is drawn into the picture over everything else, as a child
  // window would cover it; it gets the mouse in its rectangle.
  bool CreateBrowser(const std::string& url, const platform::Rect& area) override;
  bool BrowserReady() override;
  void ShowBrowser(const platform::Rect& repaintArea) override;
  bool PaintedOnce() const override { return paintedOnce_; }
  // How the page is made; before CreateBrowser (tests).
  void SetBrowserFactory(CBrowserHost::Factory factory) { browserFactory_ = std::move(factory); }
  CBrowserHost* BrowserHost() { return browser_.get(); }

  // Hides the window while it is to stay hidden; composes and shows the
  // picture when ready and not minimised.
  void Paint();
  void HandleMouse(const platform::MouseEvent& event);
  void HandleKey(const platform::KeyEvent& event);

  const platform::Canvas* Picture() const { return canvas_.get(); }
  WindowComposer& Composer() { return composer_; }
  const WindowTexts& Texts() const { return texts_; }

 private:
  WindowComposer composer_;
  std::unique_ptr<platform::Canvas> canvas_;
  std::unique_ptr<platform::LayeredWindow> window_;
  WindowTexts texts_;
  ViewFlags flags_;
  bool dirty_ = true;
  platform::WindowHandle owner_ = 0;
  StageSnapshots snapshots_;

  // The page shown, or null.
  platform::Browser* ShownPage();
  CBrowserHost::Factory browserFactory_;
  std::unique_ptr<CBrowserHost> browser_;
  PageMouseRouter pageMouse_;
  bool paintedOnce_ = false;
};
