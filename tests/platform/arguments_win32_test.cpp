// Windows hands main its arguments in the ANSI code page; the native ones
// come from the wide command line, whatever argv says.
#include <gtest/gtest.h>

#include "platform/arguments.h"
#include "platform/fs.h"
#include "platform/path.h"

namespace {

TEST(ArgumentsWin32, TheyComeFromTheCommandLineNotFromArgv) {
  char stale[] = "stale";
  char* argv[] = {stale, nullptr};
  const std::vector<std::string> arguments = platform::NativeArguments(1, argv);
  ASSERT_FALSE(arguments.empty());
  const std::string program = platform::FromNativePath(arguments[0]);
  EXPECT_NE(program.find("platform_tests"), std::string::npos) << program;
}

}  // namespace
