// Windows matches names without case itself: native paths keep the case
// given and use backslashes, in UTF-8.
#include <gtest/gtest.h>

#include "platform/path.h"

namespace {

TEST(PathWin32, NativePathsUseBackslashesAndKeepTheCaseGiven) {
  const struct {
    const char* launcherPath;
    const char* native;
  } cases[] = {
      {"LauncherCfg/PatchTemp\\Data.vsk", "LauncherCfg\\PatchTemp\\Data.vsk"},
      {"launchercfg\\PATCHTEMP\\", "launchercfg\\PATCHTEMP\\"},
      {"C:\\Game\\..\\\xD6\xD0", "C:\\Game\\..\\\xE4\xB8\xAD"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::ToNativePath(c.launcherPath), c.native) << c.launcherPath;
  EXPECT_EQ(platform::FromNativePath("C:/Game/\xE4\xB8\xAD"), "C:\\Game\\\xD6\xD0");
}

}  // namespace
