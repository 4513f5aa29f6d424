// What the tests of the Qt screen need before Qt starts.
#include <cstdlib>

#include "tests/support/temp_dir.h"

namespace {

// Before any test starts Qt: the offscreen platform, and a private runtime
// folder (mode 0700) for Qt and for the window registry.
testing_support::TempDir* RuntimeFolder() {
  static testing_support::TempDir folder;
  return &folder;
}
const bool kEnvironmentSet = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("XDG_RUNTIME_DIR", RuntimeFolder()->path().c_str(), 1);
  return true;
}();

}  // namespace

// Fontconfig keeps its caches, and D-Bus (which Qt asks on X) its messages,
// in memory nobody points at; the leak checker of the sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
