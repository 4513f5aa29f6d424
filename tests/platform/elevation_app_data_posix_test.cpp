// On POSIX the rights that count are the folder's permission bits, and the
// common folder is /var/lib.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/app_data.h"
#include "platform/elevation.h"
#include "platform/path.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(ElevationPosix, WriteAccessToTheFolderIsWhatCounts) {
  testing_support::TempDir dir;
  std::string open = dir / "open", closed = dir / "closed";
  mkdir(open.c_str(), 0777);
  mkdir(closed.c_str(), 0755);
  chmod(open.c_str(), 0777);
  chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(platform::CanWriteFolder(platform::FromNativePath(closed)), access(closed.c_str(), W_OK) == 0);
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // As root the folder is writable; as another user only the open one is.
  EXPECT_TRUE(platform::CanWriteFolder(platform::FromNativePath(closed)));
  EXPECT_TRUE(platform::IsElevated());  // the test program's folder, as root
  pid_t pid = fork();
  if (pid == 0) {
    if (setuid(65534) != 0) _exit(3);
    bool closedWritable = platform::CanWriteFolder(platform::FromNativePath(closed));
    bool openWritable = platform::CanWriteFolder(platform::FromNativePath(open));
    _exit((closedWritable ? 1 : 0) | (openWritable ? 2 : 0));
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);  // closed: no; open: yes
}

TEST(AppDataPosix, TheCommonFolderIsVarLibUnlessTheEnvironmentSaysOtherwise) {
  const char* old = std::getenv("VESK_COMMON_APPDATA");
  std::string saved = old ? old : "";
  unsetenv("VESK_COMMON_APPDATA");
  EXPECT_EQ(platform::CommonAppDataFolder(), "\\var\\lib");
  setenv("VESK_COMMON_APPDATA", "/tmp/common data/", 1);
  // The platform's settings file lies where the launcher builds its path.
  EXPECT_EQ(platform::ToNativePath(platform::CommonAppDataFolder() + "\\Vesknet\\Vesknet.db"),
            "/tmp/common data/Vesknet/Vesknet.db");
  if (old) {
    setenv("VESK_COMMON_APPDATA", saved.c_str(), 1);
  } else {
    unsetenv("VESK_COMMON_APPDATA");
  }
}

}  // namespace
