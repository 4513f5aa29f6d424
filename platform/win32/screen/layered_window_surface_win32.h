// The picture a layered window shows: a 32-bit top-down DIB section selected
// into a memory DC, the form UpdateLayeredWindow takes.
#pragma once

#include <windows.h>

#include "platform/canvas.h"

namespace platform::win32 {

class LayeredSurface {
 public:
  LayeredSurface() = default;
  ~LayeredSurface();
  LayeredSurface(const LayeredSurface&) = delete;
  LayeredSurface& operator=(const LayeredSurface&) = delete;

  // Copies the canvas's pixels, remaking the bitmap when the size changes;
  // false (one log line) when the bitmap cannot be made.
  bool Take(const Canvas& canvas);
  // Gives the window this picture and its size, keeping the window's top-left
  // corner.
  bool PushTo(HWND window) const;

  bool Empty() const { return bits_ == nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  bool Resize(int width, int height);
  void Release();

  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  void* bits_ = nullptr;
  int width_ = 0, height_ = 0;
};

}  // namespace platform::win32
