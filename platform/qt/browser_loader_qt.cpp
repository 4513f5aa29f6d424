// The embedded page's front in the screen: the checks that need no engine,
// and the web engine's module, loaded on the first page.
#include <dlfcn.h>

#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/path.h"
#include "platform/qt/browser_qt.h"
#include "platform/qt/qt_internal.h"
#include "platform/qt/web_module_qt.h"
#include "platform/shell.h"

namespace platform {
namespace {

const QImage& CanvasImage(const Canvas& canvas) { return qt::ImageOf(canvas); }

void OpenElsewhere(const QUrl& url) {
  // Percent-encoded: plain ASCII for the desktop's opener.
  const std::string text = url.toEncoded().toStdString();
  if (!qt::MayOpenInDesktopBrowser(text)) {
    std::fprintf(stderr, "browser: the page's new window %s is not opened (not a web address)\n",
                 text.c_str());
    return;
  }
  if (!ShellOpen(text))
    std::fprintf(stderr, "browser: cannot open %s in the desktop's browser\n", text.c_str());
}

const qt::WebHost kHost{&qt::ToQString, &CanvasImage, &OpenElsewhere};

// What a studio ships beside the program first; then this build's own
// output, for the build's programs copied into game folders alone.
std::vector<std::string> ModuleFolders() {
  std::vector<std::string> folders;
  const std::string program = ToNativePath(fs::ProgramPath());
  const size_t slash = program.rfind('/');
  if (slash != std::string::npos) folders.push_back(program.substr(0, slash));
#ifdef LAUNCHER_WEB_MODULE_BUILD_DIR
  if (folders.empty() || folders.front() != LAUNCHER_WEB_MODULE_BUILD_DIR)
    folders.push_back(LAUNCHER_WEB_MODULE_BUILD_DIR);
#endif
  return folders;
}

// Tried once per process, on the first page.
const qt::WebModule* ProcessWebModule() {
  static const qt::WebModule* module = qt::LoadWebModule(ModuleFolders());
  return module;
}

}  // namespace

namespace qt {

const WebModule* LoadWebModule(const std::vector<std::string>& folders) {
  std::string reasons;
  for (const std::string& folder : folders) {
    const std::string file = folder + "/" + kWebModuleFile;
    // Never closed: the pages it makes live on its code.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* error = handle ? nullptr : dlerror();
    if (handle) {
      auto entry = reinterpret_cast<WebModuleEntry>(dlsym(handle, kWebModuleEntry));
      if (entry) return entry();
      error = dlerror();
    }
    if (!reasons.empty()) reasons += "; ";
    reasons += error ? error : file + ": cannot be loaded";
  }
  if (folders.empty()) reasons = "no folder to look in";
  std::fprintf(stderr, "browser: the web engine module cannot be loaded (%s); no web page\n",
               reasons.c_str());
  return nullptr;
}

QWidget* BrowserWidget(Browser& browser) {
  const WebModule* module = ProcessWebModule();
  return module ? module->widget(browser) : nullptr;
}

bool MayOpenInDesktopBrowser(const std::string& url) {
  const QUrl parsed(ToQString(url), QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  return parsed.isValid() && !parsed.host().isEmpty() &&
         (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

}  // namespace qt

std::unique_ptr<Browser> CreateBrowser(const Rect& area, BrowserPlacement placement) {
  // Widgets need the screen's application; a headless one has none.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    std::fprintf(stderr, "browser: no screen application; no web page\n");
    return nullptr;
  }
  if (area.width <= 0 || area.height <= 0) {
    std::fprintf(stderr, "browser: empty area %d x %d; no web page\n", area.width, area.height);
    return nullptr;
  }
  const qt::WebModule* module = ProcessWebModule();
  if (!module) return nullptr;
  return std::unique_ptr<Browser>(module->create(area, placement, kHost));
}

}  // namespace platform

#if defined(__SANITIZE_ADDRESS__)
// For the sanitizer build of every program that can show a page; weak, so
// that a program's own settings win. The engine's own code (not built with
// the sanitizer) frees some objects through a sized delete of another type
// when a page goes away, and keeps memory until the process ends, as
// fontconfig keeps its caches and D-Bus (which Qt asks on X) its messages.
extern "C" __attribute__((weak)) const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif
