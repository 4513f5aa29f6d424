/*
 * Starts a virtual X server in a child process and checks that the screen opens on it, that
 * message boxes become real dialogs, and that a layered window appears centred with its canvas
 * drawn. VirtualDisplay forks Xvfb, reads back the display number it chose, and kills and reaps it
 * on destruction. ShowOnRealDisplay points DISPLAY at that server and drives the checks in order.
 * A window timer takes a screenshot of the root window with ImageMagick's import and ends the
 * message loop. The screenshot is then loaded as a picture and compared pixel by pixel, and each
 * failed check returns its own exit code.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "platform/canvas.h"
#include "platform/layered_window.h"
#include "platform/message_box.h"
#include "platform/message_loop.h"
#include "platform/qt/qt_internal.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "tests/platform_screen/screen_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

// A virtual X server of 1024 x 768 on a display number it picks itself.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    // The child writes the display number into fds[1] because of -displayfd, and the parent reads
    // it from fds[0].
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      // If exec fails the child ends with 127 and writes nothing, so the parent sees end of file
      // and display_ stays empty.
      _exit(127);
    }
    // The parent closes its write end, so a read returns end of file once the child has exited
    // instead of blocking.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  // Nothing is done when the fork failed. Otherwise the server is told to stop and then waited
  // for, so no zombie process is left.
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& display() const { return display_; }  // empty: it did not start

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// In a child process: the window on a real X server, centred and showing the
// canvas; the exit code names the first check that failed.
int ShowOnRealDisplay() {
  VirtualDisplay x;
  if (x.display().empty()) return 10;
  unsetenv("QT_QPA_PLATFORM");
  setenv("DISPLAY", x.display().c_str(), 1);
  if (!platform::OpenScreen() || !platform::qt::ScreenCanShowDialogs()) return 11;
  // Boxes are real dialogs now: someone answers No (standard error would say Yes).
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box) return box->button(QMessageBox::No)->click();
    QCoreApplication::exit(-1);
  });
  if (platform::ShowMessageBox("?", "t", platform::MessageBoxButtons::YesNo) !=
      platform::MessageBoxAnswer::No) {
    return 18;
  }
  auto window = platform::CreateLayeredWindow("real", 200, 100);
  if (!window) return 12;
  platform::Rect frame = window->Frame();
  // The window is centred on the 1024 x 768 screen: (1024 - 200) / 2 = 412 and (768 - 100) / 2 =
  // 334.
  if (frame.x != 412 || frame.y != 334) return 13;
  auto canvas = platform::CreateCanvas(200, 100);
  canvas->Clear(0xFF336699);
  window->Update(*canvas);
  window->SetVisible(true);

  testing_support::TempDir dir;
  std::string shot = dir / "shot.png";
  int ticks = 0;
  platform::WindowHandle timer = platform::CreateWindow(
      "RealDisplayTest", "t",
      [&](platform::WindowHandle, uint32_t message, platform::WParam, platform::LParam) -> platform::LResult {
        // The third 100 ms tick gives the server time to draw the window. The quit code is 0 if
        // the screenshot command succeeded and 14 if it failed.
        if (message == platform::WM_TIMER && ++ticks == 3) {
          std::string command = "import -window root '" + shot + "'";
          platform::PostQuitMessage(std::system(command.c_str()) == 0 ? 0 : 14);
        }
        return 0;
      },
      false);
  platform::SetTimer(timer, 1, 100);
  // If the loop has not ended after 20 seconds, it ends with code 19.
  QTimer::singleShot(20000, [] { QCoreApplication::exit(19); });  // never wait for nobody
  int code = platform::RunScreenMessageLoop();
  if (code != 0) return code;
  auto picture = platform::LoadPicture(screen_test::LauncherPath(shot));
  if (!picture || picture->Width() != 1024) return 15;
  auto screen = platform::CreateCanvas(1024, 768);
  screen->DrawPicture(*picture, {0, 0, 1024, 768});
  // The window's centre, (512, 384), must carry the fill colour, while a point 5 pixels left of
  // the frame must not. This shows that the window sits at its frame rather than covering the
  // whole screen.
  if (screen->PixelAt(412 + 100, 334 + 50) != 0xFF336699) return 16;
  if (screen->PixelAt(412 - 5, 334 + 50) == 0xFF336699) return 17;
  return 0;
}

TEST(RealDisplay, TheWindowIsCentredAndShowsItsPicture) {
  if (std::system("command -v Xvfb >/dev/null && command -v import >/dev/null") != 0) {
    GTEST_SKIP() << "Xvfb and ImageMagick's import are not installed (scripts/packages/screen.txt)";
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Runs in a child process so the server, DISPLAY and Qt state stay out of the test process. The
  // empty pattern accepts any standard error output.
  EXPECT_EXIT(std::exit(ShowOnRealDisplay()), testing::ExitedWithCode(0), "");
}

}  // namespace
