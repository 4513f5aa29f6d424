// Loose files whose target runs through a symbolic link already in the game
// folder: written when the link stays inside, refused when it leads out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/archive/package_installer.h"
#include "platform/text.h"
#include "tests/support/pack_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace sfs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

std::string G(const char* utf8) { return platform::text::Utf8ToAnsi(utf8); }

TEST(InstallerLinks, LooseTargetsALinkCarriesOutOfTheGameFolderAreRefused) {
  TempDir dir;
  dir.Enter();
  // The working folder is the client's program folder; the game folder is its parent.
  sfs::create_directories("game/bin/LauncherCfg/PatchTemp/bin");
  sfs::create_directories("game/data");
  sfs::create_directories("outside");
  sfs::current_path("game/bin");
  WriteFile("Data.vsk", "");
  sfs::create_directory_symlink("../../outside", "lnk");
  sfs::create_directory_symlink("../data", "in");
  const struct {
    const char* item;
    const char* updateFile;    // under PatchTemp
    const char* target;        // as the installer names it
    const char* written;       // relative to the working folder; nullptr when refused
    const char* neverCreated;  // outside the game folder
  } rows[] = {
      {"#bin\\lnk\\y.txt.gz", "bin/lnk/y.txt", "lnk\\y.txt", nullptr, "../../outside/y.txt"},
      {"#bin\\Lnk\\new\\y.txt.gz", "bin/Lnk/new/y.txt", "Lnk\\new\\y.txt", nullptr, "../../outside/new"},
      {"#bin\\in\\y.txt.gz", "bin/in/y.txt", "in\\y.txt", "../data/y.txt", nullptr},
      {"#bin\\in\\deep\\y.txt.gz", "bin/in/deep/y.txt", "in\\deep\\y.txt", "../data/deep/y.txt", nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.item);
    std::vector<std::string> messages, boxes;
    CPackageInstaller installer;
    installer.SetBaseFolder("LauncherCfg\\PatchTemp\\");
    installer.SetMessageCallback([&](const std::string& text) { messages.push_back(text); });
    installer.SetMessageBoxCallback(
        [&](const std::string& text, const std::string& caption) { boxes.push_back(caption + "|" + text); });
    const std::string content = std::string("content of ") + r.item;
    sfs::create_directories((sfs::path("LauncherCfg/PatchTemp") / r.updateFile).parent_path());
    WriteFile(std::string("LauncherCfg/PatchTemp/") + r.updateFile, pack_bytes::UpdateFileBytes(content));
    EXPECT_EQ(installer.InstallFiles({r.item}), r.written != nullptr);
    if (r.written) {
      EXPECT_EQ(ReadFile(r.written), content);
      EXPECT_TRUE(boxes.empty());
    } else {
      EXPECT_FALSE(sfs::exists(r.neverCreated));
      EXPECT_NE(std::find(messages.begin(), messages.end(), G("目标文件路径错误")), messages.end());
      EXPECT_EQ(boxes, std::vector<std::string>{G("错误") + "|" + G("安装文件失败:") + r.target});
    }
  }
  EXPECT_TRUE(sfs::is_empty("../../outside"));
}

}  // namespace
