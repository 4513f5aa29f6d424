// The busy animation beside the progress bar while a package is unpacked:
// twelve frames, each shown for 100 ms, chosen from the clock whenever the
// window is composed (it has no timer of its own).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/canvas.h"

class CProgressSpinner {
 public:
  using Clock = std::function<uint32_t()>;  // milliseconds
  static constexpr int kFrameCount = 12;
  static constexpr int kFrameMs = 100;
  static constexpr int kX = 1191, kY = 580;

  // Loads the frames from `baseFolder` (the launcher's folder, ending in a
  // backslash); a frame that cannot be loaded stays missing.
  CProgressSpinner(const std::string& baseFolder, Clock clock);

  // "process00.bmp" to "process09.bmp", then "process010.bmp" and "process011.bmp".
  static std::string FramePath(const std::string& baseFolder, int frame);

  int CurrentFrame() const;
  bool HasFrame(int frame) const { return frames_[frame] != nullptr; }
  void Draw(platform::Canvas& canvas) const;

 private:
  Clock clock_;
  uint32_t start_;
  std::array<std::unique_ptr<platform::Picture>, kFrameCount> frames_;
};
