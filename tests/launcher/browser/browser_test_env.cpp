/*
 * Sets up what the page tests share: one QApplication per process configured for offscreen web
 * rendering, a windowed view over a solid background bitmap, and HTML pages of a single colour.
 * The environment variables only matter while the application is being created, so
 * UseOffscreenWebEngine returns at once if one already exists. MakeView writes bg.bmp into the
 * given directory before the skin points the view at it.
 */
#include "tests/launcher/browser/browser_test_env.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>

#include "platform/path.h"
#include "tests/launcher/ui/test_pictures.h"

namespace browser_test {
namespace {

// Drops every handler, title and canvas it is given, keeps only its visibility, and reports a
// fixed frame of kWidth by kHeight at the origin.
class CountingWindow : public platform::LayeredWindow {
 public:
  void SetMouseHandler(MouseHandler) override {}
  void SetKeyHandler(KeyHandler) override {}
  void SetCloseHandler(CloseHandler) override {}
  void SetActivationHandler(ActivationHandler) override {}
  void SetTitle(const std::string&) override {}
  void Update(const platform::Canvas&) override {}
  void SetVisible(bool visible) override { visible_ = visible; }
  bool IsVisible() const override { return visible_; }
  void BringToFront() override {}
  void Minimise() override {}
  void StartDrag() override {}
  platform::Rect Frame() const override { return {0, 0, kWidth, kHeight}; }

 private:
  bool visible_ = false;
};

}  // namespace

void UseOffscreenWebEngine() {
  if (QCoreApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 1);
  // The process id keeps concurrent test processes from sharing a runtime folder; mkdir's result
  // is ignored, so a folder that already exists is reused.
  const std::string runtime = "/tmp/browser-tests-runtime-" + std::to_string(getpid());
  mkdir(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // Qt keeps both for the application's life; the application stays until
  // the process ends (the engine does not survive its destruction).
  static int argc = 1;
  static char name[] = "browser_tests";
  static char* argv[] = {name, nullptr};
  // Made once per process and never deleted, so argc and argv must be static too.
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

std::unique_ptr<CWindowedView> MakeView(const testing_support::TempDir& dir) {
  ui_test::WriteSolidBmp(dir / "bg.bmp", kWidth, kHeight, kBackground);
  WindowSkin skin;
  skin.backgroundPath = platform::FromNativePath(dir / "bg.bmp");
  auto view = std::make_unique<CWindowedView>(skin, "test", std::make_unique<CountingWindow>());
  view->SetFlags({false, true, false});
  return view;
}

// The colour goes into the style unescaped; with margin 0 and height 100%, Page("#2050c0") paints
// the whole viewport that colour.
std::string Page(const std::string& colour, const std::string& body) {
  return "<!DOCTYPE html><html><head><style>html,body{margin:0;height:100%;background:" + colour +
         "}</style></head><body>" + body + "</body></html>";
}

}  // namespace browser_test
