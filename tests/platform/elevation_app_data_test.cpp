/*
 * Checks on every platform that CanWriteFolder is true for an existing folder and false for a
 * missing one, and that VESK_COMMON_APPDATA overrides the common folder. The second test puts the
 * variable back afterwards through SetVariable.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/app_data.h"
#include "platform/elevation.h"
#include "platform/path.h"
#include "tests/support/temp_dir.h"

namespace {

// Sets or, with null, removes one variable of this process's environment.
void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  // _putenv_s removes a variable when given an empty value, so a null value is passed as that.
  _putenv_s(name, value ? value : "");
#else
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

TEST(Elevation, AnExistingFolderOfOursIsWritableAMissingOneIsNot) {
  testing_support::TempDir dir;
  EXPECT_TRUE(platform::CanWriteFolder(platform::FromNativePath(dir.path())));
  EXPECT_FALSE(platform::CanWriteFolder(platform::FromNativePath(dir / "missing")));
}

TEST(AppData, TheEnvironmentOverridesTheCommonFolder) {
  const char* old = std::getenv("VESK_COMMON_APPDATA");
  const std::string saved = old ? old : "";
  SetVariable("VESK_COMMON_APPDATA", "/tmp/common data/");
  // The native value comes back as a launcher path: slashes become backslashes and the trailing
  // one is dropped.
  EXPECT_EQ(platform::CommonAppDataFolder(), "\\tmp\\common data");
  SetVariable("VESK_COMMON_APPDATA", old ? saved.c_str() : nullptr);
}

}  // namespace
