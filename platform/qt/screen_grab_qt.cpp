// What the screen shows, as a picture file: the window's own pixels after the
// display server has put them together with everything else.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

#include "platform/qt/qt_internal.h"
#include "platform/screen.h"

namespace platform {

bool GrabScreen(const Rect& area, const std::string& path) {
  QScreen* screen = ScreenOpen() ? QGuiApplication::primaryScreen() : nullptr;
  if (!screen) return false;
  const QPixmap shot = screen->grabWindow(0, area.x, area.y, area.width, area.height);
  if (shot.isNull() || !shot.save(qt::ToQtPath(path), "PNG")) {
    std::fprintf(stderr, "screen grab %s not written\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace platform
