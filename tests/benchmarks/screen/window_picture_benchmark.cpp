// One composition of the launcher's 1280 x 736 window picture: the background,
// three scaled pictures, seventeen button frames, the progress bar and eight
// lines of Chinese text. It runs on every repaint (at most every 100 ms).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QImage>
#include <QPainter>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/path.h"
#include "tests/support/temp_dir.h"

namespace {

struct Pictures {
  testing_support::TempDir dir;
  std::unique_ptr<platform::Picture> background, front, info, lobby, buttons, barBack, barFront;

  // The offscreen Qt platform is set before any QImage, QPainter or picture work, so no display is
  // needed.
  Pictures() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    background = Make("bg.png", 1280, 736, 0xE0203040);
    front = Make("front.png", 500, 300, 0xFF806040);
    info = Make("info.png", 420, 260, 0xC0406080);
    lobby = Make("lobby.png", 300, 400, 0xFF608040);
    // A 480-pixel-wide strip holding four 120-pixel frames side by side; the loop below picks one
    // per button.
    buttons = Make("button.png", 4 * 120, 40, 0xFF3060A0);  // four frames
    barBack = Make("bar_back.png", 1000, 14, 0xFF202020);
    barFront = Make("bar_front.png", 1000, 14, 0xFFFFE293);
  }

  // Fills the whole image with the colour, then paints a centred rectangle half as wide and half
  // as high in the colour's inverse with alpha forced to opaque. For 1280 x 736 that rectangle is
  // 640 x 368 at (320, 184). The PNG is saved in the temporary folder and loaded back through
  // platform::LoadPicture, so the pictures are not flat fills.
  std::unique_ptr<platform::Picture> Make(const std::string& name, int width, int height, uint32_t colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor::fromRgba(colour));
    QPainter(&image).fillRect(width / 4, height / 4, width / 2, height / 2,
                              QColor::fromRgba(~colour | 0xFF000000));
    std::string path = dir / name;
    image.save(QString::fromStdString(path), "PNG");
    return platform::LoadPicture(platform::FromNativePath(path));
  }
};

void BM_ComposeWindowPicture(benchmark::State& state) {
  // The pictures and canvas are built outside the loop, so only the composition is timed.
  Pictures p;
  auto canvas = platform::CreateCanvas(1280, 736);
  const std::string yahei = "\xce\xa2\xc8\xed\xd1\xc5\xba\xda";                     // "微软雅黑"
  const std::string server = "\xb7\xfe\xce\xf1\xc6\xf7\xb0\xe6\xb1\xbe: 1.0.3.27";  // "服务器版本: 1.0.3.27"
  const std::string size = "\xb8\xfc\xd0\xc2\xb4\xf3\xd0\xa1\xa3\xba 1.25 GB";  // "更新大小： 1.25 GB"
  const std::string status = "\xa3\xba\xd5\xfd\xd4\xda\xcf\xc2\xd4\xd8";        // "：正在下载"
  for (auto _ : state) {
    // Clearing first makes every pass compose the whole picture from scratch.
    canvas->Clear(0);
    canvas->DrawPicture(*p.background, {0, 0, 1280, 736});
    canvas->DrawPicture(*p.front, {40, 60, 480, 290});
    canvas->DrawPicture(*p.info, {560, 60, 400, 250});
    canvas->DrawPicture(*p.lobby, {980, 60, 280, 380});
    // Frame i % 4, in column i % 9 with a 130-pixel stride and row i / 9 with a 60-pixel stride.
    // Buttons 0 to 8 sit at y 480 and buttons 9 to 16 at y 540. For example, i = 10 gives frame 2
    // at (170, 540).
    for (int i = 0; i < 17; ++i) {
      int frame = i % 4;
      canvas->DrawPicturePart(*p.buttons, {frame * 120, 0, 120, 40},
                              {40 + (i % 9) * 130, 480 + (i / 9) * 60, 120, 40});
    }
    canvas->DrawPicture(*p.barBack, {100, 660, 1000, 14});
    // Takes 750 of the front bar's 1000 pixels, starting at x 250, and draws them at the bar's
    // left edge. This matches the "75.00 %" text.
    canvas->DrawPicturePart(*p.barFront, {250, 0, 750, 14}, {100, 660, 750, 14});
    canvas->DrawText("1.0.3.25", {yahei, 9}, 0xFF69A1E8, {755, 700, 200, 20});
    canvas->DrawText(server, {yahei, 9}, 0xFF69A1E8, {617, 700, 200, 20});
    canvas->DrawText("75.00 %", {yahei, 18}, 0xFFFFE293, {5, 690, 100, 30});
    canvas->DrawText(status, {yahei, 9}, 0xFFFAFCFC, {100, 680, 400, 20});
    canvas->DrawText(size, {yahei, 9}, 0xFFFAFCFC, {100, 700, 400, 20});
    // The three labels follow the first three button columns, 33 pixels right of each button's
    // left edge and 12 pixels below its top.
    for (int i = 0; i < 3; ++i) {
      // "官方网站" (official site): button labels
      canvas->DrawText("\xb9\xd9\xb7\xbd\xcd\xf8\xd5\xbe", {yahei, 10}, 0xFFFFFFFF,
                       {73 + i * 130, 492, 100, 20});
    }
    // Reading the centre pixel gives the loop a result the compiler must keep.
    benchmark::DoNotOptimize(canvas->PixelAt(640, 368));
  }
}
BENCHMARK(BM_ComposeWindowPicture)->Unit(benchmark::kMillisecond);

}  // namespace
