// The web engine's module as the screen finds it: the first folder that
// holds a loadable module wins, and without one there is no page, with the
// loader's reason on standard error.
#include "platform/qt/web_module_qt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

struct ModuleCase {
  const char* name;
  const char* firstFolderHolds;  // null: nothing; else the bytes of a liblauncher_web.so there
  bool thenTheBuildFolder;       // where this build put the real module
  bool loads;
  const char* says;  // what standard error holds
};

// The build writes the module beside its programs, this one included.
std::string ProgramFolder() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string path(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/'));
}

class WebModuleLoad : public testing::TestWithParam<ModuleCase> {};

// In a child process: loading the engine changes the process for good.
int Load(const ModuleCase& c, const std::string& folder) {
  if (c.firstFolderHolds) testing_support::WriteFile(folder + "/liblauncher_web.so", c.firstFolderHolds);
  std::vector<std::string> folders{folder};
  if (c.thenTheBuildFolder) folders.push_back(ProgramFolder());
  const platform::qt::WebModule* module = platform::qt::LoadWebModule(folders);
  if ((module != nullptr) != c.loads) return 1;
  if (module && (!module->create || !module->widget)) return 2;
  return 0;
}

TEST_P(WebModuleLoad, FirstLoadableFolderWinsElseNoPageAndTheReason) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing_support::TempDir dir;
  EXPECT_EXIT(std::exit(Load(GetParam(), dir.path())), testing::ExitedWithCode(0), GetParam().says);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebModuleLoad,
    testing::Values(
        ModuleCase{
            "Missing", nullptr, false, false,
            "^browser: the web engine module cannot be loaded \\(/.*/liblauncher_web\\.so: cannot open "
            "shared object file: No such file or directory\\); no web page\n$"},
        ModuleCase{"NotALibrary", "not a library, though named like one\n", false, false,
                   "^browser: the web engine module cannot be loaded \\(/.*/liblauncher_web\\.so: "
                   "(invalid ELF header|file too short)\\); no web page\n$"},
        ModuleCase{"MissingThenBuilt", nullptr, true, true, "^$"},
        // A broken file beside the program does not hide a good one further on.
        ModuleCase{"BrokenThenBuilt",
                   "\x7f"
                   "ELF broken\n",
                   true, true, "^$"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
