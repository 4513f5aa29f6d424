// A real X server without a screen (Xvfb) on a free display number, for
// tests that open the launcher's window; started and stopped by the test.
#pragma once

#include <string>

namespace testing_support {

class XvfbDisplay {
 public:
  // 24-bit colour, large enough for the launcher's window.
  XvfbDisplay(int width = 1600, int height = 900);
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  bool running() const { return pid_ > 0; }
  // ":N", for DISPLAY.
  std::string Name() const { return ":" + std::to_string(number_); }
  // A PNG of the whole screen (ImageMagick's import); false on failure.
  bool Screenshot(const std::string& nativePath) const;

 private:
  int number_ = -1;
  int pid_ = -1;
};

}  // namespace testing_support
