// What the main window controller tells the window about. The controller
// owns the state and decides; a view only shows it: the skinned window on a
// screen, or the headless view on a console. All texts are launcher text
// (GBK). Every call comes on the controller's thread.
#pragma once

#include <string>

#include "platform/canvas.h"
#include "platform/message_box.h"
#include "platform/message_loop.h"
#include "platform/window.h"

// Image button states; the button index is its command number (0 to 16).
enum class ButtonState { Hidden = 0, Normal = 1, Hover = 2, Pressed = 3, Disabled = 4 };
inline constexpr int kButtonCount = 17;

// The controller's flags that decide what a paint does: while keep hidden is
// set a paint hides the window; the picture is composed only when ready and
// not minimised.
struct ViewFlags {
  bool keepHidden = true;
  bool ready = false;
  bool minimised = false;
};

class IMainView {
 public:
  virtual ~IMainView() = default;

  // The status line's text (already shortened by the controller).
  virtual void SetStatusText(const std::string& text) = 0;
  // "0kb/s", "00:00:00" (time left), "0.0Mb/0.0Mb" (downloaded / in all).
  virtual void SetSpeedText(const std::string& text) = 0;
  virtual void SetTimeText(const std::string& text) = 0;
  virtual void SetSizeText(const std::string& text) = 0;
  // Installed and published version lines; an empty server text is shown
  // as unknown.
  virtual void SetVersionTexts(const std::string& current, const std::string& server) = 0;
  // Total progress 0.0 to 1.0.
  virtual void SetTotalProgress(double value) = 0;
  // The progress bar's busy animation (unpacking, organising).
  virtual void SetSpinner(bool on) = 0;
  virtual void SetButtonState(int index, ButtonState state) = 0;
  // Shows or hides the window; shown with bringToFront it also comes to the
  // foreground (the platform's restore request).
  virtual void SetVisible(bool visible, bool bringToFront = false) = 0;
  virtual void Minimise() = 0;
  // An open-file choice for an offline package; false when the player made
  // none (then `path` is empty).
  virtual bool ChooseFile(const std::string& defaultExtension, const std::string& filter,
                          std::string& path) = 0;
  // The controller's window: button presses arrive there as WM_COMMAND with
  // the button's index.
  virtual void SetCommandTarget(platform::WindowHandle owner) { (void)owner; }
  virtual void SetFlags(const ViewFlags& flags) { (void)flags; }
  // The controller's 100 ms paint timer: what changed since the last tick is
  // drawn now, never from the engine's threads.
  virtual void OnPaintTimer() {}
  // The embedded web page at `area` of the window's picture; it loads
  // hidden. False when the view has no page (none can be made here).
  virtual bool CreateBrowser(const std::string& url, const platform::Rect& area) {
    (void)url;
    (void)area;
    return false;
  }
  // True once the page is complete; until then the call serves the page for
  // a while (one second) and looks.
  virtual bool BrowserReady() { return false; }
  // Shows the page and repaints `repaintArea` (around it).
  virtual void ShowBrowser(const platform::Rect& repaintArea) { (void)repaintArea; }
  // The window's picture has been shown at least once.
  virtual bool PaintedOnce() const { return false; }
  // Serves the controller's window messages (and the view's own events)
  // until the controller quits the loop.
  virtual int RunLoop() { return platform::RunMessageLoop(); }
  virtual platform::MessageBoxAnswer ShowMessage(
      const std::string& text, const std::string& title,
      platform::MessageBoxButtons buttons = platform::MessageBoxButtons::Ok,
      platform::MessageBoxIcon icon = platform::MessageBoxIcon::None) = 0;
};
