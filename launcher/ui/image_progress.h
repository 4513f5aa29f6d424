// The overall progress as a picture bar: the back picture, and over it the
// right-hand part of the front picture, as wide as the fill, so that the front
// picture's right end always sits at the fill's edge. Owns the spinner.
#pragma once

#include <memory>
#include <string>

#include "launcher/ui/progress_spinner.h"
#include "platform/canvas.h"

class CImageProgress {
 public:
  explicit CImageProgress(CProgressSpinner::Clock clock = {});
  ~CImageProgress();

  // `total` below 100 counts as 100. Always true: a picture that cannot be
  // loaded draws nothing and counts as size 0.
  bool Init(const std::string& backPath, const std::string& frontPath, int x, int y,
            const std::string& baseFolder, float total);
  // `value` from 0 to total.
  bool Paint(platform::Canvas& canvas, float value) const;

  // Idempotent: a second start keeps the running clock.
  void StartSpinner();
  void StopSpinner();
  const CProgressSpinner* Spinner() const { return spinner_.get(); }

  int X() const { return x_; }
  int Y() const { return y_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  CProgressSpinner::Clock clock_;
  std::unique_ptr<platform::Picture> back_, front_;
  float total_ = 100;
  float pixelsPerUnit_ = 0;
  int width_ = 0, height_ = 0;
  int x_ = 0, y_ = 0;
  std::string baseFolder_;
  std::unique_ptr<CProgressSpinner> spinner_;
};
