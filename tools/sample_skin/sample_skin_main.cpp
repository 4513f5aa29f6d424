// sample-skin FOLDER: writes the sample window skin into FOLDER, as the
// launcher's folder holds it: LauncherCfg/Skin/*.png (the pictures the sample
// layout names) and LauncherCfg/PatchUI/process00.bmp … process011.bmp.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "background_painter.h"
#include "button_painter.h"
#include "panel_painter.h"
#include "progress_painter.h"

namespace {

// Each picture and its name, decided before anything is written.
std::vector<std::pair<QString, QImage>> SkinPictures() {
  const QImage background = skin::PaintBackground();
  std::vector<std::pair<QString, QImage>> pictures = {
      {"Skin/bg.png", background},
      {"Skin/front.png", skin::PaintFront()},
      {"Skin/info.png", skin::PaintInfo()},
      {"Skin/lobby.png", skin::PaintLobby()},
      {"Skin/progress_back.png", skin::PaintProgressBack()},
      {"Skin/progress_mid.png", skin::PaintProgressMid()},
      {"Skin/btn_close.png", skin::PaintCloseStrip()},
      {"Skin/btn_min.png", skin::PaintMinimiseStrip()},
      {"Skin/btn_link.png", skin::PaintLinkStrip()},
      {"Skin/btn_small.png", skin::PaintSmallStrip()},
      {"Skin/btn_update.png", skin::PaintUpdateStrip()},
      {"Skin/btn_cancel.png", skin::PaintCancelStrip()},
      {"Skin/lobby_0.png", skin::PaintLobbyCard(0)},
      {"Skin/lobby_1.png", skin::PaintLobbyCard(1)},
  };
  const std::vector<QImage> frames = skin::PaintSpinnerFrames(background);
  for (size_t i = 0; i < frames.size(); ++i)
    pictures.emplace_back(QString("PatchUI/process0%1.bmp").arg(i), frames[i]);
  return pictures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sample-skin FOLDER\n");
    return 2;
  }
  // Painting text needs a GUI application, never a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  const QDir config(QDir(QString::fromLocal8Bit(argv[1])).filePath("LauncherCfg"));
  for (const char* sub : {"Skin", "PatchUI"}) {
    if (!config.mkpath(sub)) {
      std::fprintf(stderr, "sample-skin: cannot create %s/%s\n", qPrintable(config.path()), sub);
      return 1;
    }
  }
  for (const auto& [name, image] : SkinPictures()) {
    const QString path = config.filePath(name);
    if (!image.save(path)) {
      std::fprintf(stderr, "sample-skin: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
