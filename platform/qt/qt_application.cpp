// The Qt application object behind the screen. Canvases and pictures work
// without a display: the first text drawn before OpenScreen makes a headless
// application on the "offscreen" platform, which OpenScreen later replaces by
// the one that serves the display.
#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/path.h"
#include "platform/qt/qt_internal.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace platform {
namespace qt {
namespace {

std::mutex g_mutex;
// Made here; null when the application is someone else's. Never deleted at
// exit: Qt's own globals are gone by the time static destructors run.
QCoreApplication* g_app = nullptr;
std::thread::id g_appThread;
bool g_screenTried = false;
bool g_screenOpen = false;

// Qt keeps argc and argv for the application's lifetime and edits them.
struct Arguments {
  std::vector<char> name{'l', 'a', 'u', 'n', 'c', 'h', 'e', 'r', '\0'};
  std::vector<char> option{'-', 'p', 'l', 'a', 't', 'f', 'o', 'r', 'm', '\0'};
  std::vector<char> platform;
  char* argv[4] = {};
  int argc = 0;
};
Arguments g_arguments;

void MakeApplicationLocked(bool widgets, const std::string& platforms) {
  Arguments& a = g_arguments;
  a.platform.assign(platforms.begin(), platforms.end());
  a.platform.push_back('\0');
  a.argv[0] = a.name.data();
  a.argv[1] = a.option.data();
  a.argv[2] = a.platform.data();
  a.argv[3] = nullptr;
  a.argc = 3;
  if (widgets) {
    // The web engine, loaded later with the first page, draws through
    // contexts shared with the application's; Qt makes the shared one only
    // for an application created with this set.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    g_app = new QApplication(a.argc, a.argv);
  } else {
    g_app = new QGuiApplication(a.argc, a.argv);
  }
  g_appThread = std::this_thread::get_id();
  // Closing the last window (a message box) must not end the screen's loop:
  // only PostQuitMessage does.
  QGuiApplication::setQuitOnLastWindowClosed(false);
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The platforms to ask Qt for, in order; empty when there is no display.
std::string RequestedPlatforms() {
  std::string forced = Environment("QT_QPA_PLATFORM");
  if (!forced.empty()) return forced;
  if (!Environment("DISPLAY").empty()) return "xcb";
  if (!Environment("WAYLAND_DISPLAY").empty()) return "wayland";
  return "";
}

bool OpenScreenLocked() {
  QCoreApplication* existing = QCoreApplication::instance();
  if (existing && existing != g_app) {
    // A program (a test) that made its own application keeps it.
    if (!qobject_cast<QApplication*>(existing)) {
      std::fprintf(stderr, "screen: the program's Qt application has no widgets\n");
      return false;
    }
    return true;
  }
  std::string requested = RequestedPlatforms();
  // No display at all is the normal case of a headless system.
  if (requested.empty()) return false;
  if (g_app) {
    if (g_appThread != std::this_thread::get_id()) {
      std::fprintf(stderr, "screen: the headless application belongs to another thread\n");
      return false;
    }
    delete g_app;
    g_app = nullptr;
  }
  // Qt ends the process when no platform of the list starts; "offscreen"
  // last always starts, and tells that the display could not be opened.
  bool wantsOffscreen = requested.find("offscreen") != std::string::npos;
  MakeApplicationLocked(true, wantsOffscreen ? requested : requested + ";offscreen");
  if (!wantsOffscreen && QGuiApplication::platformName() == QLatin1String("offscreen")) {
    std::fprintf(stderr, "screen: cannot open the display (platform %s, DISPLAY=%s)\n", requested.c_str(),
                 Environment("DISPLAY").c_str());
    return false;
  }
  return true;
}

}  // namespace

void EnsureApplication() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (QCoreApplication::instance()) return;
  MakeApplicationLocked(false, "offscreen");
}

bool ScreenCanShowDialogs() {
  return ScreenOpen() && QGuiApplication::platformName() != QLatin1String("offscreen");
}

QString ToQString(const std::string& launcherText) {
  if (text::IsAscii(launcherText)) {
    return QString::fromLatin1(launcherText.data(), static_cast<qsizetype>(launcherText.size()));
  }
  return QString::fromStdString(text::AnsiToUtf8(launcherText));
}

QString ToQtPath(const std::string& launcherPath) {
  return QString::fromStdString(ToNativePath(launcherPath));
}

}  // namespace qt

bool OpenScreen() {
  bool dialogs = false;
  {
    std::lock_guard<std::mutex> lock(qt::g_mutex);
    if (qt::g_screenTried) return qt::g_screenOpen;
    qt::g_screenTried = true;
    qt::g_screenOpen = qt::OpenScreenLocked();
    dialogs = qt::g_screenOpen && QGuiApplication::platformName() != QLatin1String("offscreen");
  }
  // Nobody can answer a dialog on the offscreen platform: boxes stay on
  // standard error there.
  if (dialogs) qt::InstallScreenMessageBoxes();
  return qt::g_screenOpen;
}

bool ScreenOpen() {
  std::lock_guard<std::mutex> lock(qt::g_mutex);
  return qt::g_screenOpen;
}

}  // namespace platform
