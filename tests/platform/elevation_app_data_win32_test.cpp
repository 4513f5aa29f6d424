// On Windows the common folder is the system's (CSIDL_COMMON_APPDATA) unless
// the environment names another.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/app_data.h"
#include "platform/fs.h"

namespace {

TEST(AppDataWin32, WithoutTheVariableTheSystemsCommonFolderIsUsed) {
  const char* old = std::getenv("VESK_COMMON_APPDATA");
  const std::string saved = old ? old : "";
  _putenv_s("VESK_COMMON_APPDATA", "");
  const std::string folder = platform::CommonAppDataFolder();
  EXPECT_TRUE(platform::fs::IsDirectory(folder)) << folder;
  EXPECT_EQ(folder.find(':'), 1u) << folder;  // a drive's folder
  EXPECT_NE(folder.back(), '\\');
  _putenv_s("VESK_COMMON_APPDATA", saved.c_str());
}

}  // namespace
