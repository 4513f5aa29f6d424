// The window's whole picture, composed in a fixed order: background, the
// front, information and lobby pictures, the texts, the buttons each with
// its label, and the progress bar with its spinner.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "launcher/ui/image_button.h"
#include "launcher/ui/image_progress.h"
#include "launcher/ui/main_view.h"
#include "launcher/ui/window_skin.h"
#include "platform/canvas.h"

// What the texts of the window say now.
struct WindowTexts {
  std::string currentVersion, serverVersion;
  std::string status, size, speed, time;
  double progress = 0;  // 0.0 to 1.0
};

// "%.2f %" of the progress in percent; "100 %" once it reaches 100.
std::string PercentText(double progress);
// What the bar shows for the progress: the percentage, 100 once complete.
float ProgressBarValue(double progress);
// An empty server version reads as unknown.
std::string ShownServerVersion(const std::string& serverVersion);

class WindowComposer {
 public:
  // Loads every picture of the skin; the buttons are placed and normal.
  explicit WindowComposer(const WindowSkin& skin, CProgressSpinner::Clock clock = {});

  // The background's size; 0 when it could not be loaded.
  int Width() const { return width_; }
  int Height() const { return height_; }

  std::array<ImageButton, kButtonCount>& Buttons() { return buttons_; }
  const std::array<ImageButton, kButtonCount>& Buttons() const { return buttons_; }
  CImageProgress& Progress() { return progress_; }

  // Clears the canvas and draws everything onto it.
  void Compose(platform::Canvas& canvas, const WindowTexts& texts) const;

 private:
  struct Placed {
    std::unique_ptr<platform::Picture> picture;
    platform::Rect rect;
  };
  static Placed Place(const SkinPicture& skin);
  void DrawText(platform::Canvas& canvas, const std::string& text, int x, int y, double points,
                platform::Argb colour, bool bold = false) const;

  std::unique_ptr<platform::Picture> background_;
  Placed front_, info_, lobby_;
  int width_ = 0, height_ = 0;
  std::array<ImageButton, kButtonCount> buttons_;
  std::array<std::string, kButtonCount> labels_;
  std::array<platform::Argb, kButtonCount> labelColours_{};
  CImageProgress progress_;
  SkinTextPlace speedPlace_, timePlace_;
};
