// What the layer does on POSIX only: file modes, symbolic links, names
// looked up without case on a file system that keeps case.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/fs.h"
#include "platform/path.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = platform::fs;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

mode_t ModeOf(const std::string& native) {
  struct stat st {};
  stat(native.c_str(), &st);
  return st.st_mode & 07777;
}

class FsPosix : public ::testing::Test {
 protected:
  void SetUp() override { dir_.Enter(); }
  TempDir dir_;
};

// A link planted under the temporary file's name is replaced, not followed.
TEST_F(FsPosix, AtomicWriteReplacesALinkInPlaceOfItsTemporaryFile) {
  WriteFile("list.xml", "old");
  WriteFile("elsewhere", "untouched");
  ASSERT_EQ(symlink("elsewhere", (dir_ / "list.xml.writing").c_str()), 0);
  ASSERT_TRUE(fs::WriteFileAtomic("list.xml", "newer"));
  EXPECT_EQ(ReadFile("list.xml"), "newer");
  EXPECT_EQ(ReadFile("elsewhere"), "untouched");
}

// A program put in another file's place stays a program.
TEST_F(FsPosix, ReplaceWithKeepsTheNewFilesOwnMode) {
  WriteFile("old", "old data");
  WriteFile("new", "#!/bin/sh\n");
  ASSERT_EQ(chmod((dir_ / "new").c_str(), 0755), 0);
  ASSERT_TRUE(fs::ReplaceWith("new", "old"));
  EXPECT_EQ(ModeOf(dir_ / "old"), 0755u);
}

TEST_F(FsPosix, ModesArePreservedAndNewProgramsMadeExecutable) {
  // Written over: keeps the old file's bits.
  WriteFile("tool", "old");
  chmod("tool", 0750);
  ASSERT_TRUE(fs::WriteFileAtomic("tool", "plain data"));
  EXPECT_EQ(ModeOf("tool"), 0750u);
  WriteFile("moved", "#!/bin/sh\n");
  chmod("moved", 0600);
  ASSERT_TRUE(fs::MoveFile("moved", "tool"));
  EXPECT_EQ(ModeOf("tool"), 0750u);

  // New files: executable only when they hold a program or a script.
  mode_t mask = umask(022);
  struct Case {
    const char* name;
    std::string bytes;
    bool executable;
  } cases[] = {{"elf",
                std::string("\x7f"
                            "ELF\x02\x01",
                            6),
                true},
               {"script", "#!/bin/sh\necho hi\n", true},
               {"data", "ELF but not at the start", false},
               {"short", "#", false}};
  for (const auto& c : cases) {
    ASSERT_TRUE(fs::WriteFileAtomic(c.name, c.bytes)) << c.name;
    EXPECT_EQ(ModeOf(c.name), c.executable ? 0755u : 0644u) << c.name;
    std::string streamed = std::string(c.name) + ".stream";
    fs::File f;
    ASSERT_TRUE(f.Open(streamed, fs::File::Mode::Write));
    ASSERT_TRUE(f.Write(c.bytes.data(), c.bytes.size()));
    ASSERT_TRUE(f.Close());
    EXPECT_EQ(ModeOf(streamed), c.executable ? 0755u : 0644u) << streamed;
  }
  umask(mask);
}

// The folder is entered under its real name, not the case it was asked in.
TEST_F(FsPosix, CurrentDirTakesTheNamesRealCase) {
  const std::string cwd = fs::CurrentDir();
  ASSERT_TRUE(fs::CreateDirs("sub"));
  ASSERT_TRUE(fs::SetCurrentDir("SUB"));
  EXPECT_EQ(fs::CurrentDir(), cwd + "\\sub");
}

// Writers check their targets with this before writing: a link already in the
// game folder must not carry a write outside it.
TEST_F(FsPosix, StaysInsideFollowsLinksOnTheWay) {
  namespace sfs = std::filesystem;
  ASSERT_TRUE(fs::CreateDirs("game\\bin") && fs::CreateDirs("game\\data") && fs::CreateDirs("outside"));
  WriteFile("outside/f.txt", "x");
  sfs::create_directory_symlink("../../outside", "game/bin/out");
  sfs::create_directory_symlink(dir_ / "outside", "game/bin/abs");
  sfs::create_directory_symlink("../data", "game/bin/in");
  sfs::create_directory_symlink("..", "game/bin/up");
  sfs::create_directory_symlink("../../outside/none", "game/bin/dangling");
  sfs::create_symlink("../../outside/f.txt", "game/bin/f.lnk");
  sfs::create_directory_symlink("game", "gamelink");
  const struct {
    const char* path;
    const char* root;
    bool inside;
  } rows[] = {
      {"game\\bin\\in\\x.txt", "game", true},  // a link that stays inside
      {"game\\bin\\up\\x.txt", "game", true},  // the root itself
      {"game\\bin\\x.txt", "gamelink", true},  // a root reached through a link
      {"game\\bin\\out\\x.txt", "game", false},
      {"GAME\\BIN\\OUT\\x.txt", "game", false},  // names matched without case
      {"game\\bin\\out\\new\\x.txt", "game", false},
      {"game\\bin\\abs\\x.txt", "game", false},
      {"game\\bin\\f.lnk", "game", false},
      {"game\\bin\\dangling\\x.txt", "game", false},
      {"game\\bin\\up\\..\\x.txt", "game", false},  // ".." of the link's target
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.path) + " in " + r.root);
    EXPECT_EQ(fs::StaysInside(r.path, r.root), r.inside);
  }
  EXPECT_TRUE(fs::StaysInside(platform::FromNativePath(dir_ / "game/bin/in/x.txt"),
                              platform::FromNativePath(dir_ / "game")));
}

}  // namespace
