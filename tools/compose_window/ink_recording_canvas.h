// A canvas that draws onto another and notes where each text inked, so that
// pictures composed on different systems can be compared outside their
// texts, whose rasterisation is each system's own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"

class InkRecordingCanvas final : public platform::Canvas {
 public:
  explicit InkRecordingCanvas(platform::Canvas& target);

  // The smallest rectangle around each text's inked pixels, in drawing order;
  // texts that inked nothing are left out.
  const std::vector<platform::Rect>& TextInk() const { return textInk_; }

  int Width() const override { return target_.Width(); }
  int Height() const override { return target_.Height(); }
  void Clear(platform::Argb colour) override { target_.Clear(colour); }
  void Fill(const platform::Rect& area, platform::Argb colour) override { target_.Fill(area, colour); }
  void DrawPicture(const platform::Picture& picture, const platform::Rect& destination) override {
    target_.DrawPicture(picture, destination);
  }
  void DrawPicturePart(const platform::Picture& picture, const platform::Rect& source,
                       const platform::Rect& destination) override {
    target_.DrawPicturePart(picture, source, destination);
  }
  void DrawText(const std::string& text, const platform::Font& font, platform::Argb colour,
                const platform::Rect& box, platform::TextAlign align) override;
  platform::Argb PixelAt(int x, int y) const override { return target_.PixelAt(x, y); }
  bool SavePng(const std::string& path) const override { return target_.SavePng(path); }

 private:
  platform::Canvas& target_;
  std::unique_ptr<platform::Canvas> scratch_;
  std::vector<platform::Rect> textInk_;
};
