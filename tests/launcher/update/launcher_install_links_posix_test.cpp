// A launcher file whose target runs through a symbolic link already in the
// game folder: written when the link stays inside, refused when it leads out.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>

#include "launcher/update/launcher_install.h"
#include "platform/path.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

std::string Deflated(const std::string& content) {
  uLongf size = compressBound(static_cast<uLong>(content.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(content.data()),
           static_cast<uLong>(content.size()));
  out.resize(size);
  return out;
}

TEST(InstallLauncherFileLinks, TargetsALinkCarriesOutOfTheGameFolderAreRefused) {
  TempDir dir;
  namespace sfs = std::filesystem;
  sfs::create_directories(dir / "game/bin");
  sfs::create_directories(dir / "game/data");
  sfs::create_directories(dir / "outside");
  sfs::create_directory_symlink("../../outside", dir / "game/bin/lnk");
  sfs::create_directory_symlink("../data", dir / "game/bin/in");
  sfs::create_symlink("../../outside/x.txt", dir / "game/bin/x.txt");
  // The launcher folder is "bin"; the game folder is its parent.
  const std::string bin = platform::FromNativePath(dir / "game/bin") + "\\";
  const std::string root = bin + "..\\";
  const std::string content = "launcher file";
  const struct {
    const char* target;        // under the launcher folder
    const char* written;       // native, under the temporary folder; nullptr when refused
    const char* neverCreated;  // native, outside the game folder
  } rows[] = {
      {"lnk\\x.txt", nullptr, "outside/x.txt"},
      {"LNK\\x.txt", nullptr, "outside/x.txt"},
      {"lnk\\new\\x.txt", nullptr, "outside/new"},
      {"x.txt", nullptr, "outside/x.txt"},  // a file link leading out
      {"in\\x.txt", "game/data/x.txt", nullptr},
      {"in\\deep\\y.txt", "game/data/deep/y.txt", nullptr},
      {"plain\\z.txt", "game/bin/plain/z.txt", nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.target);
    std::string why;
    const bool installed = InstallLauncherFile(bin + r.target, Deflated(content),
                                               static_cast<uint32_t>(content.size()), root, &why);
    EXPECT_EQ(installed, r.written != nullptr) << why;
    if (r.written) {
      EXPECT_EQ(ReadFile(dir / r.written), content);
    }
    if (r.neverCreated) {
      EXPECT_FALSE(sfs::exists(dir / r.neverCreated));
      EXPECT_EQ(why, "the target lies outside the game folder");
    }
  }
  EXPECT_TRUE(sfs::is_empty(dir / "outside"));
}

}  // namespace
