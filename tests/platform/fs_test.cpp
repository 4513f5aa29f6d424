#include "platform/fs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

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

class Fs : public ::testing::Test {
 protected:
  void SetUp() override { dir_.Enter(); }
  TempDir dir_;
};

TEST_F(Fs, FoldersFilesAndListing) {
  EXPECT_TRUE(fs::CreateDirs("a\\b\\c\\"));
  EXPECT_TRUE(fs::CreateDirs("A\\B\\c"));  // exists, matched without case
  EXPECT_FALSE(fs::CreateDir("x\\y"));     // parent missing
  EXPECT_TRUE(fs::IsDirectory("a\\B"));
  ASSERT_TRUE(fs::WriteFileAtomic("a\\b\\f.txt", "hello"));
  EXPECT_EQ(fs::FileSize("A\\b\\F.TXT"), 5);
  EXPECT_EQ(fs::FileSize("a\\b\\missing"), -1);
  EXPECT_EQ(fs::FileSize("a\\b"), -1);
  std::vector<fs::DirEntry> entries;
  ASSERT_TRUE(fs::ListDir("a\\b", entries));
  std::sort(entries.begin(), entries.end(), [](auto& x, auto& y) { return x.name < y.name; });
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "c");
  EXPECT_TRUE(entries[0].isDirectory);
  EXPECT_EQ(entries[1].name, "f.txt");
  EXPECT_EQ(entries[1].size, 5);
  EXPECT_TRUE(fs::DeleteTree("a"));
  EXPECT_FALSE(fs::Exists("a"));
}

// A write killed half-way leaves its temporary file; the next write of the
// same target takes it over, so nothing stays behind (a link planted under
// that name is replaced, not followed).
TEST_F(Fs, AtomicWriteTakesOverTheTemporaryFileOfAKilledWrite) {
  WriteFile("list.xml", "old");
  WriteFile("list.xml.writing", "half of a killed write");
  WriteFile("elsewhere", "untouched");
  ASSERT_TRUE(fs::WriteFileAtomic("list.xml", "new"));
  EXPECT_EQ(ReadFile("list.xml"), "new");
  std::vector<fs::DirEntry> entries;
  ASSERT_TRUE(fs::ListDir("", entries));
  EXPECT_EQ(entries.size(), 2u) << "only list.xml and elsewhere";

  ASSERT_EQ(symlink("elsewhere", (dir_ / "list.xml.writing").c_str()), 0);
  ASSERT_TRUE(fs::WriteFileAtomic("list.xml", "newer"));
  EXPECT_EQ(ReadFile("list.xml"), "newer");
  EXPECT_EQ(ReadFile("elsewhere"), "untouched");
}

// A program put in another file's place stays a program; a read-only file
// is not replaced.
TEST_F(Fs, ReplaceWithKeepsTheNewFilesOwnMode) {
  WriteFile("old", "old data");
  WriteFile("new", "#!/bin/sh\n");
  ASSERT_EQ(chmod((dir_ / "new").c_str(), 0755), 0);
  ASSERT_TRUE(fs::ReplaceWith("new", "old"));
  EXPECT_FALSE(fs::Exists("new"));
  EXPECT_EQ(ReadFile("old"), "#!/bin/sh\n");
  struct stat st {};
  ASSERT_EQ(stat((dir_ / "old").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);

  WriteFile("new", "newer");
  ASSERT_TRUE(fs::SetReadOnly("old", true));
  EXPECT_FALSE(fs::ReplaceWith("new", "old"));
  EXPECT_EQ(ReadFile("old"), "#!/bin/sh\n");
}

TEST_F(Fs, CopyMoveDeleteAndTheReadOnlyAttribute) {
  WriteFile("src.bin", "new");
  WriteFile("dst.bin", "old");
  EXPECT_FALSE(fs::CopyFile("src.bin", "dst.bin", true));
  EXPECT_EQ(ReadFile("dst.bin"), "old");
  EXPECT_TRUE(fs::CopyFile("src.bin", "dst.bin", false));
  EXPECT_EQ(ReadFile("dst.bin"), "new");

  ASSERT_TRUE(fs::SetReadOnly("dst.bin", true));
  EXPECT_TRUE(fs::IsReadOnly("DST.bin"));
  // Read-only refuses writing, replacing and deleting, whoever runs the launcher.
  EXPECT_FALSE(fs::CopyFile("src.bin", "dst.bin", false));
  EXPECT_FALSE(fs::MoveFile("src.bin", "dst.bin"));
  EXPECT_FALSE(fs::DeleteFile("dst.bin"));
  EXPECT_FALSE(fs::WriteFileAtomic("dst.bin", "x"));
  fs::File f;
  EXPECT_FALSE(f.Open("dst.bin", fs::File::Mode::Append));
  EXPECT_TRUE(f.Open("dst.bin", fs::File::Mode::Read));
  f.Close();
  ASSERT_TRUE(fs::SetNormal("dst.bin"));
  EXPECT_FALSE(fs::IsReadOnly("dst.bin"));
  EXPECT_TRUE(fs::MoveFile("src.bin", "DST.BIN"));
  EXPECT_FALSE(fs::Exists("src.bin"));
  EXPECT_EQ(ReadFile("dst.bin"), "new");
  EXPECT_TRUE(fs::DeleteFile("dst.bin"));
  EXPECT_FALSE(fs::DeleteFile("dst.bin"));
}

TEST_F(Fs, ModesArePreservedAndNewProgramsMadeExecutable) {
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

TEST_F(Fs, FileReadWriteSeekAndTimes) {
  fs::File f;
  ASSERT_TRUE(f.Open("data.bin", fs::File::Mode::Create));
  ASSERT_TRUE(f.Write("0123456789", 10));
  ASSERT_TRUE(f.Seek(4));
  ASSERT_TRUE(f.Write("ab", 2));
  EXPECT_EQ(f.Size(), 10);
  ASSERT_TRUE(f.Seek(0));
  char buf[10];
  ASSERT_TRUE(f.ReadExact(buf, 10));
  EXPECT_EQ(std::string(buf, 10), "0123ab6789");
  EXPECT_FALSE(f.ReadExact(buf, 1));
  ASSERT_TRUE(f.Truncate(3));
  f.Close();
  EXPECT_EQ(ReadFile("data.bin"), "012");

  ASSERT_TRUE(fs::SetModifiedTime("DATA.bin", 1462266422));
  int64_t t = 0;
  ASSERT_TRUE(fs::GetModifiedTime("data.bin", t));
  EXPECT_EQ(t, 1462266422);

  std::string whole;
  EXPECT_TRUE(fs::ReadWholeFile("data.bin", whole));
  EXPECT_EQ(whole, "012");
  EXPECT_FALSE(fs::ReadWholeFile("data.bin", whole, 2));
  EXPECT_TRUE(whole.empty());
}

TEST_F(Fs, CurrentDirAndProgramPathAreLauncherPaths) {
  std::string cwd = fs::CurrentDir();
  EXPECT_EQ(platform::ToNativePath(cwd), dir_.path());
  EXPECT_EQ(cwd.find('/'), std::string::npos);
  std::string program = fs::ProgramPath();
  EXPECT_NE(program.find("platform_tests"), std::string::npos);
  ASSERT_TRUE(fs::CreateDirs("sub"));
  ASSERT_TRUE(fs::SetCurrentDir("SUB"));
  EXPECT_EQ(fs::CurrentDir(), cwd + "\\sub");
}

// Writers check their targets with this before writing: a link already in the
// game folder must not carry a write outside it.
TEST_F(Fs, StaysInsideFollowsLinksOnTheWay) {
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
      {"game\\bin\\x.txt", "game", true},
      {"game\\bin\\new\\deep\\x.txt", "game", true},
      {"game", "game", true},
      {"game\\bin\\in\\x.txt", "game", true},  // a link that stays inside
      {"game\\bin\\up\\x.txt", "game", true},  // the root itself
      {"game\\bin\\x.txt", "gamelink", true},  // a root reached through a link
      {"game\\bin\\out\\x.txt", "game", false},
      {"GAME\\BIN\\OUT\\x.txt", "game", false},  // names matched without case
      {"game\\bin\\out\\new\\x.txt", "game", false},
      {"game\\bin\\abs\\x.txt", "game", false},
      {"game\\bin\\f.lnk", "game", false},
      {"game\\bin\\dangling\\x.txt", "game", false},
      {"game\\bin\\up\\..\\x.txt", "game", false},
      {"game\\bin\\no\\..\\..\\..\\x.txt", "game", false},
      {"outside\\x.txt", "game", false},
      {"gamex\\x.txt", "game", false},  // a sibling sharing the root's name as a prefix
      {"game\\bin\\x.txt", "nowhere", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.path) + " in " + r.root);
    EXPECT_EQ(fs::StaysInside(r.path, r.root), r.inside);
  }
  EXPECT_TRUE(fs::StaysInside(platform::FromNativePath(dir_ / "game/bin/in/x.txt"),
                              platform::FromNativePath(dir_ / "game")));
}

}  // namespace
