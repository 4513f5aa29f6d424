// A button drawn from a horizontal strip of frames, one per state (normal,
// hover, pressed, disabled). Its index in the window is its command number:
// a press and release inside posts WM_COMMAND with it to the owner.
#pragma once

#include <memory>
#include <string>

#include "launcher/ui/main_view.h"
#include "platform/canvas.h"
#include "platform/window.h"

class ImageButton {
 public:
  static constexpr int kDefaultFrameCount = 4;

  // Loads the strip; a picture that cannot be loaded draws nothing. A frame
  // count of 0 or less keeps the default.
  void Create(platform::WindowHandle owner, int commandNumber, const std::string& picturePath, int frameCount,
              int left, int top);
  // The same with a picture already loaded (null: none).
  void Create(platform::WindowHandle owner, int commandNumber, std::shared_ptr<platform::Picture> picture,
              int frameCount, int left, int top);

  void SetState(ButtonState state) { state_ = state; }
  ButtonState State() const { return state_; }
  void SetOwner(platform::WindowHandle owner) { owner_ = owner; }
  // Edges included.
  bool HitTest(int x, int y) const;
  // One mouse message; true when the button consumed it.
  bool Mouse(bool leftDown, int x, int y);
  void Draw(platform::Canvas& canvas) const;
  // Whether Draw puts anything on the canvas.
  bool Drawn() const;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int FrameWidth() const { return frameWidth_; }
  int Height() const { return height_; }

 private:
  ButtonState state_ = ButtonState::Hidden;
  int left_ = -1, top_ = -1;
  int width_ = 0, height_ = 0;
  int frameWidth_ = 0;
  int frameCount_ = kDefaultFrameCount;
  platform::WindowHandle owner_ = 0;
  std::shared_ptr<platform::Picture> picture_;
  int commandNumber_ = 0;
  bool returnToNormal_ = true;
};
