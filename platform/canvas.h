// Drawing the window's picture: pictures loaded from files and one 32-bit
// image with alpha to compose them into, with text and fills. Everything
// drawn blends over what is there (source-over). Paths and texts are launcher
// text (GBK); the implementation converts them for the system.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// 0xAARRGGBB, not premultiplied.
using Argb = uint32_t;

// A picture loaded from a BMP, PNG or JPEG file.
class Picture {
 public:
  virtual ~Picture() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
};

// Null (and one log line) when the file is missing or not a picture.
std::unique_ptr<Picture> LoadPicture(const std::string& path);

enum class TextAlign { Left, Centre, Right };

struct Font {
  std::string family;    // launcher text; missing glyphs come from the system's CJK font
  double pointSize = 9;  // points on a 96-dpi screen: 9 pt is 12 pixels
  bool bold = false;
};

class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;

  // Every pixel becomes `colour`, alpha included (no blending).
  virtual void Clear(Argb colour) = 0;
  virtual void Fill(const Rect& area, Argb colour) = 0;
  // The whole picture scaled into `destination`.
  virtual void DrawPicture(const Picture& picture, const Rect& destination) = 0;
  // The `source` part of the picture scaled into `destination`; the parts of
  // `source` outside the picture draw nothing.
  virtual void DrawPicturePart(const Picture& picture, const Rect& source, const Rect& destination) = 0;
  // One line of text inside `box`, aligned horizontally and at the box's top,
  // clipped to it.
  virtual void DrawText(const std::string& text, const Font& font, Argb colour, const Rect& box,
                        TextAlign align = TextAlign::Left) = 0;

  // Reading back, for the window and for tests. Not premultiplied; the
  // colour of a translucent pixel is rounded by the premultiplied storage.
  virtual Argb PixelAt(int x, int y) const = 0;
  // PNG; false (and one log line) when it cannot be written.
  virtual bool SavePng(const std::string& path) const = 0;
};

// A canvas of the given size, every pixel transparent black.
std::unique_ptr<Canvas> CreateCanvas(int width, int height);

}  // namespace platform
