/*
 * Reads back the window's saved stage snapshots from a folder and compares them. Stages groups the
 * folder's files into Stage records by the first three characters of each name, and std::map keeps
 * them sorted by that key. ScreenMatch loads both pictures of a stage through a canvas and returns
 * the share of pixels where the grabbed screen is within 4 per channel of the composed colour
 * premultiplied by its alpha. StatusLines joins the statuses for failure messages.
 */
#include "tests/launcher/app/window_stages.h"

#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/canvas.h"
#include "platform/path.h"
#include "platform/text.h"
#include "tests/support/temp_dir.h"

namespace release_e2e {
namespace {

// The pixels of a PNG, non-premultiplied; empty when it cannot be read.
std::vector<platform::Argb> Pixels(const std::string& nativePath, int& width, int& height) {
  // On a failed load, width and height keep the caller's values and the result is empty; callers
  // pass zero-initialised sizes.
  auto picture = platform::LoadPicture(platform::FromNativePath(nativePath));
  if (!picture) return {};
  width = picture->Width();
  height = picture->Height();
  // Drawing onto a canvas of the same size makes each pixel readable through PixelAt.
  auto canvas = platform::CreateCanvas(width, height);
  canvas->DrawPicture(*picture, {0, 0, width, height});
  std::vector<platform::Argb> pixels;
  // The pixels are stored row by row, so index y*width+x means the same pixel in two pictures of
  // equal size.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(canvas->PixelAt(x, y));
  return pixels;
}

}  // namespace

std::vector<Stage> Stages(const std::string& folder) {
  std::map<std::string, Stage> stages;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // "001-status.txt" and "001-screen.png" both get the key "001"; a name shorter than three
    // characters is used whole.
    const std::string name = entry.path().filename().string(), number = name.substr(0, 3);
    // operator[] creates the stage on its first file, so a file with none of the suffixes below
    // still adds a stage with empty fields.
    Stage& stage = stages[number];
    if (name.find("-status.txt") != std::string::npos)
      stage.status = platform::text::AnsiToUtf8(testing_support::ReadFile(entry.path().string()));
    if (name.find("-composed.png") != std::string::npos) stage.composed = entry.path().string();
    if (name.find("-screen.png") != std::string::npos) stage.screen = entry.path().string();
  }
  std::vector<Stage> ordered;
  // The map iterates keys lexicographically, so "002" comes before "010".
  for (auto& [number, stage] : stages) ordered.push_back(stage);
  return ordered;
}

double ScreenMatch(const Stage& stage) {
  int cw = 0, ch = 0, sw = 0, sh = 0;
  const auto composed = Pixels(stage.composed, cw, ch);
  const auto screen = Pixels(stage.screen, sw, sh);
  // A missing screen leaves sw and sh at 0, which differs from any non-empty composed size.
  if (composed.empty() || cw != sw || ch != sh) return 0;
  size_t same = 0;
  for (size_t i = 0; i < composed.size(); ++i) {
    const platform::Argb c = composed[i], s = screen[i];
    const int alpha = static_cast<int>(c >> 24);
    bool near = true;
    for (int shift = 0; shift < 24; shift += 8) {
      // Shifts 0, 8 and 16 check blue, green and red; the screen's alpha is not compared. For
      // example, c=0x80FF0000 gives red 255*128/255=128, so a screen red of 124 to 132 passes.
      const int expected = static_cast<int>((c >> shift) & 0xFF) * alpha / 255;
      near = near && std::abs(expected - static_cast<int>((s >> shift) & 0xFF)) <= 4;
    }
    same += near;
  }
  // The result lies in [0, 1].
  return static_cast<double>(same) / static_cast<double>(composed.size());
}

std::string StatusLines(const std::vector<Stage>& stages) {
  std::string lines;
  for (const Stage& stage : stages) lines += stage.status + "\n";
  return lines;
}

}  // namespace release_e2e
