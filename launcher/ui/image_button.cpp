#include "launcher/ui/image_button.h"

void ImageButton::Create(platform::WindowHandle owner, int commandNumber, const std::string& picturePath,
                         int frameCount, int left, int top) {
  Create(owner, commandNumber, std::shared_ptr<platform::Picture>(platform::LoadPicture(picturePath)),
         frameCount, left, top);
}

void ImageButton::Create(platform::WindowHandle owner, int commandNumber,
                         std::shared_ptr<platform::Picture> picture, int frameCount, int left, int top) {
  owner_ = owner;
  commandNumber_ = commandNumber;
  picture_ = std::move(picture);
  frameCount_ = frameCount > 0 ? frameCount : kDefaultFrameCount;
  left_ = left;
  top_ = top;
  width_ = picture_ ? picture_->Width() : 0;
  height_ = picture_ ? picture_->Height() : 0;
  frameWidth_ = width_ / frameCount_;
}

bool ImageButton::HitTest(int x, int y) const {
  return left_ <= x && x <= left_ + frameWidth_ && top_ <= y && y <= top_ + height_;
}

bool ImageButton::Mouse(bool leftDown, int x, int y) {
  const bool inside = HitTest(x, y);
  switch (state_) {
    case ButtonState::Hidden:
    case ButtonState::Disabled:
      return false;
    case ButtonState::Normal:
      if (inside) state_ = leftDown ? ButtonState::Pressed : ButtonState::Hover;
      return false;
    case ButtonState::Hover:
      if (inside) {
        if (leftDown) state_ = ButtonState::Pressed;
      } else if (returnToNormal_) {
        state_ = ButtonState::Normal;
      }
      return false;
    case ButtonState::Pressed:
      if (!inside) {
        if (returnToNormal_) state_ = ButtonState::Normal;
        return false;
      }
      if (!leftDown && commandNumber_ != 0 && platform::IsWindow(owner_)) {
        platform::PostMessage(owner_, platform::WM_COMMAND, static_cast<platform::WParam>(commandNumber_), 0);
        state_ = ButtonState::Hover;
      }
      return true;
  }
  return false;
}

bool ImageButton::Drawn() const {
  return state_ != ButtonState::Hidden && frameWidth_ > 0 && left_ != -1 && top_ != -1 && picture_;
}

void ImageButton::Draw(platform::Canvas& canvas) const {
  if (!Drawn()) return;
  int frame = static_cast<int>(state_) - 1;
  if (frame >= frameCount_) frame = 0;
  canvas.DrawPicturePart(*picture_, {frame * frameWidth_, 0, frameWidth_, height_},
                         {left_, top_, frameWidth_, height_});
}
