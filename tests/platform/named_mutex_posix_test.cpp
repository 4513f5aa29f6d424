// The POSIX named mutex is a lock file in the runtime folder: a folder
// other users may write to is not trusted with it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/named_mutex.h"
#include "tests/platform/window_test_env.h"

namespace {

using platform::NamedMutex;

constexpr char kName[] = "{D8337120-1C3E-46b2-8A89-A6A303EB5182}";

class NamedMutexPosix : public ::testing::Test {
 protected:
  window_test::RuntimeFolderScope runtime_;
};

TEST_F(NamedMutexPosix, ARuntimeFolderOthersMayWriteIsNotUsed) {
  NamedMutex probe;
  ASSERT_EQ(probe.Create("probe"), NamedMutex::Result::Created);  // makes the folder
  probe.Release();
  std::string folder = runtime_.path() + "/vesk-launcher";
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  NamedMutex mutex;
  EXPECT_EQ(mutex.Create(kName), NamedMutex::Result::Failed);
  ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
  EXPECT_EQ(mutex.Create(kName), NamedMutex::Result::Created);
}

}  // namespace
