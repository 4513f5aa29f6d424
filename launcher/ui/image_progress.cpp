/*
 * Draws the overall progress bar from two pictures and owns the optional spinner. Init must run
 * before Paint, since Paint only reads what Init set. The spinner is drawn last, so it sits over
 * the bar.
 */
#include "launcher/ui/image_progress.h"

#include <algorithm>

#include "platform/clock.h"

CImageProgress::CImageProgress(CProgressSpinner::Clock clock)
    : clock_(clock ? std::move(clock) : CProgressSpinner::Clock(platform::TickCount)) {}

CImageProgress::~CImageProgress() { StopSpinner(); }

bool CImageProgress::Init(const std::string& backPath, const std::string& frontPath, int x, int y,
                          const std::string& baseFolder, float total) {
  baseFolder_ = baseFolder;
  back_ = platform::LoadPicture(backPath);
  front_ = platform::LoadPicture(frontPath);
  total_ = total > 100 ? total : 100;
  x_ = x;
  y_ = y;
  width_ = front_ ? front_->Width() : 0;
  height_ = front_ ? front_->Height() : 0;
  pixelsPerUnit_ = static_cast<float>(width_) / 100;
  return true;
}

bool CImageProgress::Paint(platform::Canvas& canvas, float value) const {
  if (back_) canvas.DrawPicture(*back_, {x_, y_, width_, height_});
  // Outside 0..total the bar would read past the front picture.
  value = std::clamp(value, 0.0f, total_);
  const int fill = static_cast<int>(pixelsPerUnit_ * value);
  if (front_ && fill > 0) {
    // The source starts where the remaining part ends: with total 100, a 200-pixel front and value
    // 30, pixelsPerUnit is 2, fill is 60 and sourceX is 140, so the front's last 60 columns are
    // drawn.
    const int sourceX = static_cast<int>((total_ - value) * pixelsPerUnit_);
    canvas.DrawPicturePart(*front_, {sourceX, 0, fill, height_}, {x_, y_, fill, height_});
  }
  if (spinner_) spinner_->Draw(canvas);
  return true;
}

void CImageProgress::StartSpinner() {
  if (!spinner_) spinner_ = std::make_unique<CProgressSpinner>(baseFolder_, clock_);
}

void CImageProgress::StopSpinner() { spinner_.reset(); }
