/*
 * Turns a skin and the current texts into the window's picture. The constructor loads every
 * picture and button once. Compose then redraws the whole canvas from nothing on each call,
 * reading only that loaded state and the texts it is given, so it can run on every paint. The free
 * helpers turn the progress fraction into its percentage text and bar value, and an empty server
 * version into the unknown text.
 */
#include "launcher/ui/window_composer.h"

#include <cmath>
#include <cstdio>

#include "launcher/ui/ui_texts.h"

namespace {

constexpr platform::Argb kVersionColour = 0xFF69A1E8;
constexpr platform::Argb kPercentColour = 0xFFFFE293;
constexpr platform::Argb kStatusColour = 0xFFFAFCFC;

}  // namespace

std::string PercentText(double progress) {
  const double percent = progress * 100;
  char text[32];
  if (percent >= 100) {
    std::snprintf(text, sizeof text, "%d %%", 100);
  } else {
    // Cut, not rounded: "100.00 %" would be wider than the place it has.
    std::snprintf(text, sizeof text, "%.2f %%", std::floor(percent * 100 + 1e-6) / 100);
  }
  return text;
}

float ProgressBarValue(double progress) {
  const double percent = progress * 100;
  return percent >= 100 ? 100.0f : static_cast<float>(percent);
}

std::string ShownServerVersion(const std::string& serverVersion) {
  return serverVersion.empty() ? ui_texts::kServerVersionUnknown : serverVersion;
}

WindowComposer::WindowComposer(const WindowSkin& skin, CProgressSpinner::Clock clock)
    : progress_(std::move(clock)) {
  background_ = platform::LoadPicture(skin.backgroundPath);
  width_ = background_ ? background_->Width() : 0;
  height_ = background_ ? background_->Height() : 0;
  front_ = Place(skin.front);
  info_ = Place(skin.info);
  lobby_ = Place(skin.lobby);
  for (const SkinButton& button : skin.buttons) {
    // Entries with an index outside 0 to 16 are skipped; a skin that repeats an index leaves the
    // later entry's button, label and colour in that slot.
    if (button.index < 0 || button.index >= kButtonCount) continue;
    ImageButton& target = buttons_[button.index];
    // Owner 0 until the view passes the controller's window to each button.
    target.Create(0, button.index, button.picturePath, button.frameCount, button.left, button.top);
    target.SetState(ButtonState::Normal);
    labels_[button.index] = button.label;
    labelColours_[button.index] = button.labelColour;
  }
  progress_.Init(skin.progressBackPath, skin.progressFrontPath, skin.progressX, skin.progressY,
                 skin.baseFolder, 100);
  speedPlace_ = skin.speedText;
  timePlace_ = skin.timeText;
}

WindowComposer::Placed WindowComposer::Place(const SkinPicture& skin) {
  Placed placed;
  placed.picture = platform::LoadPicture(skin.path);
  // Left 10 and right 110 give a destination 100 pixels wide.
  placed.rect = {skin.left, skin.top, skin.right - skin.left, skin.bottom - skin.top};
  return placed;
}

void WindowComposer::DrawText(platform::Canvas& canvas, const std::string& text, int x, int y, double points,
                              platform::Argb colour, bool bold) const {
  // Text starting at or past the right or bottom edge is skipped, so the width and height of the
  // area below stay above zero.
  if (text.empty() || x >= width_ || y >= height_) return;
  platform::Font font{ui_texts::kFontFamily, points, bold};
  // A line from its top-left point to the window's edge.
  canvas.DrawText(text, font, colour, {x, y, width_ - x, height_ - y});
}

void WindowComposer::Compose(platform::Canvas& canvas, const WindowTexts& texts) const {
  canvas.Clear(0);
  if (background_) canvas.DrawPicture(*background_, {0, 0, width_, height_});
  for (const Placed* placed : {&front_, &info_, &lobby_}) {
    if (placed->picture) canvas.DrawPicture(*placed->picture, placed->rect);
  }

  DrawText(canvas, texts.currentVersion, 755, 700, 9, kVersionColour);
  DrawText(canvas, ShownServerVersion(texts.serverVersion), 617, 700, 9, kVersionColour);
  DrawText(canvas, PercentText(texts.progress), 5, 690, 18, kPercentColour);
  DrawText(canvas, ui_texts::kStatusPrefix + texts.status, 100, 680, 9, kStatusColour);
  DrawText(canvas, ui_texts::kSizePrefix + texts.size, 100, 700, 9, kStatusColour);
  if (speedPlace_.present) DrawText(canvas, texts.speed, speedPlace_.x, speedPlace_.y, 9, speedPlace_.colour);
  if (timePlace_.present) DrawText(canvas, texts.time, timePlace_.x, timePlace_.y, 9, timePlace_.colour);

  // Disabled buttons first: one that takes clicks is never covered by one
  // that does not (the sample skin's start and stop share their place).
  for (const bool disabledPass : {true, false}) {
    for (int i = 0; i < kButtonCount; ++i) {
      const ImageButton& button = buttons_[i];
      if ((button.State() == ButtonState::Disabled) != disabledPass) continue;
      button.Draw(canvas);
      // A label without its button would float over whatever is there.
      if (labelColours_[i] != 0 && button.Drawn()) {
        DrawText(canvas, labels_[i], button.Left() + 33, button.Top() + 12, 10, labelColours_[i]);
      }
    }
  }
  // The bar comes last, so its spinner is drawn over any button or text in the same place.
  progress_.Paint(canvas, ProgressBarValue(texts.progress));
}
