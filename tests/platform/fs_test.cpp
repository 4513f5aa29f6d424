/*
 * Exercises the launcher's file layer through paths in its own form: backslash-separated,
 * GBK-encoded and matched without case. Each test first enters a fresh temporary folder, so
 * relative paths resolve there. The tests cover making and listing folders, atomic writes and the
 * temporary files they leave, and replacing, copying, moving and deleting under the read-only
 * mark. They also cover the File class's seek, truncate and append rules, modification times, GBK
 * names and the StaysInside containment check.
 */
#include "platform/fs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/path.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = platform::fs;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Every test runs inside its own TempDir, so a relative path like "a\\b" lands there and no test
// sees another's files.
class Fs : public ::testing::Test {
 protected:
  void SetUp() override { dir_.Enter(); }
  TempDir dir_;
};

TEST_F(Fs, FoldersFilesAndListing) {
  // A trailing backslash is accepted, and each missing level is created in turn.
  EXPECT_TRUE(fs::CreateDirs("a\\b\\c\\"));
  EXPECT_TRUE(fs::CreateDirs("A\\B\\c"));  // exists, matched without case
  // CreateDir makes one level only, so it fails while "x" does not exist.
  EXPECT_FALSE(fs::CreateDir("x\\y"));     // parent missing
  EXPECT_TRUE(fs::IsDirectory("a\\B"));
  ASSERT_TRUE(fs::WriteFileAtomic("a\\b\\f.txt", "hello"));
  // 5 is the length of "hello"; the same file is found though the path is spelled in other case.
  EXPECT_EQ(fs::FileSize("A\\b\\F.TXT"), 5);
  EXPECT_EQ(fs::FileSize("a\\b\\missing"), -1);
  // A folder has no file size and reports -1, like a missing file.
  EXPECT_EQ(fs::FileSize("a\\b"), -1);
  std::vector<fs::DirEntry> entries;
  ASSERT_TRUE(fs::ListDir("a\\b", entries));
  // The entries are sorted here so the checks do not depend on the order ListDir returns them in.
  std::sort(entries.begin(), entries.end(), [](auto& x, auto& y) { return x.name < y.name; });
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "c");
  EXPECT_TRUE(entries[0].isDirectory);
  EXPECT_EQ(entries[1].name, "f.txt");
  EXPECT_EQ(entries[1].size, 5);
  EXPECT_FALSE(entries[1].isLink);
  EXPECT_FALSE(fs::ListDir("a\\missing", entries));
  // Absolute paths, drive or root included, are made level by level too.
  const std::string absolute = platform::FromNativePath(dir_.path()) + "\\abs\\x\\y";
  EXPECT_TRUE(fs::CreateDirs(absolute));
  EXPECT_TRUE(fs::IsDirectory(absolute));
  EXPECT_TRUE(fs::DeleteTree("a"));
  EXPECT_FALSE(fs::Exists("a"));
  EXPECT_TRUE(fs::DeleteTree("a"));  // nothing left is what was asked
}

// A tree goes as a whole, read-only files in it included.
TEST_F(Fs, DeleteTreeRemovesReadOnlyFiles) {
  ASSERT_TRUE(fs::CreateDirs("t\\sub"));
  ASSERT_TRUE(fs::WriteFileAtomic("t\\sub\\locked.dat", "x"));
  ASSERT_TRUE(fs::SetReadOnly("t\\sub\\locked.dat", true));
  EXPECT_TRUE(fs::DeleteTree("t"));
  EXPECT_FALSE(fs::Exists("t"));
}

// A write killed half-way leaves its temporary file; the next write of the
// same target takes it over, so nothing stays behind.
TEST_F(Fs, AtomicWriteTakesOverTheTemporaryFileOfAKilledWrite) {
  WriteFile("list.xml", "old");
  WriteFile("list.xml.writing", "half of a killed write");
  WriteFile("elsewhere", "untouched");
  ASSERT_TRUE(fs::WriteFileAtomic("list.xml", "new"));
  EXPECT_EQ(ReadFile("list.xml"), "new");
  std::vector<fs::DirEntry> entries;
  ASSERT_TRUE(fs::ListDir("", entries));
  // The empty path names the current folder, the test's TempDir.
  EXPECT_EQ(entries.size(), 2u) << "only list.xml and elsewhere";
}

TEST_F(Fs, ReplaceWithPutsTheNewFileInPlaceUnlessTheOldIsReadOnly) {
  WriteFile("old", "old data");
  WriteFile("new", "new data");
  // On success the new file is consumed and no longer exists under its own name.
  ASSERT_TRUE(fs::ReplaceWith("new", "old"));
  EXPECT_FALSE(fs::Exists("new"));
  EXPECT_EQ(ReadFile("old"), "new data");

  WriteFile("new", "newer");
  ASSERT_TRUE(fs::SetReadOnly("old", true));
  // With the target read-only nothing moves: both files keep their names and contents.
  EXPECT_FALSE(fs::ReplaceWith("new", "old"));
  EXPECT_EQ(ReadFile("old"), "new data");
  EXPECT_TRUE(fs::Exists("new"));
}

TEST_F(Fs, CopyMoveDeleteAndTheReadOnlyAttribute) {
  WriteFile("src.bin", "new");
  WriteFile("dst.bin", "old");
  // With true an existing target is refused and left as it was; with false it is overwritten.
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
  EXPECT_EQ(fs::OpenStdioFile("dst.bin", "ab"), nullptr);
  fs::File f;
  EXPECT_FALSE(f.Open("dst.bin", fs::File::Mode::Append));
  EXPECT_FALSE(f.Open("dst.bin", fs::File::Mode::Write));
  // Only the modes that write are refused; reading a read-only file still works.
  EXPECT_TRUE(f.Open("dst.bin", fs::File::Mode::Read));
  f.Close();
  EXPECT_EQ(ReadFile("dst.bin"), "new");
  ASSERT_TRUE(fs::SetNormal("dst.bin"));
  EXPECT_FALSE(fs::IsReadOnly("dst.bin"));
  // The target, named in other case, still matches dst.bin now that SetNormal has cleared the
  // mark.
  EXPECT_TRUE(fs::MoveFile("src.bin", "DST.BIN"));
  EXPECT_FALSE(fs::Exists("src.bin"));
  EXPECT_EQ(ReadFile("dst.bin"), "new");
  EXPECT_TRUE(fs::DeleteFile("dst.bin"));
  // A second delete fails because the file is gone, unlike DeleteTree, which succeeds on a missing
  // tree.
  EXPECT_FALSE(fs::DeleteFile("dst.bin"));
}

// The system's own read-only mark, set by another program, counts as well.
TEST_F(Fs, ReadOnlySetOutsideTheLauncherIsHonoured) {
  namespace sfs = std::filesystem;
  WriteFile("marked", "data");
  // Clears every write bit through std::filesystem directly, as another program would, without
  // going through the layer.
  sfs::permissions(sfs::u8path(dir_ / "marked"),
                   sfs::perms::owner_write | sfs::perms::group_write | sfs::perms::others_write,
                   sfs::perm_options::remove);
  EXPECT_TRUE(fs::IsReadOnly("marked"));
  EXPECT_FALSE(fs::DeleteFile("marked"));
  ASSERT_TRUE(fs::SetReadOnly("marked", false));
  // Clearing the mark gives back at least the owner's write bit.
  EXPECT_NE(sfs::status(sfs::u8path(dir_ / "marked")).permissions() & sfs::perms::owner_write,
            sfs::perms::none);
}

TEST_F(Fs, FileReadWriteSeekAppendAndTimes) {
  fs::File f;
  ASSERT_TRUE(f.Open("data.bin", fs::File::Mode::Create));
  ASSERT_TRUE(f.Write("0123456789", 10));
  ASSERT_TRUE(f.Seek(4));
  // Writing at position 4 overwrites "45" with "ab": the size stays 10 and the position moves to
  // 6.
  ASSERT_TRUE(f.Write("ab", 2));
  EXPECT_EQ(f.Tell(), 6);
  EXPECT_EQ(f.Size(), 10);
  ASSERT_TRUE(f.Seek(0));
  char buf[10];
  ASSERT_TRUE(f.ReadExact(buf, 10));
  EXPECT_EQ(std::string(buf, 10), "0123ab6789");
  // After ten bytes nothing is left, so even an exact read of one byte fails.
  EXPECT_FALSE(f.ReadExact(buf, 1));
  ASSERT_TRUE(f.Truncate(3));
  EXPECT_EQ(f.Tell(), 10);  // truncating does not move the position
  f.Close();
  EXPECT_EQ(ReadFile("data.bin"), "012");

  // Appending writes at the end wherever the position was put.
  ASSERT_TRUE(f.Open("data.bin", fs::File::Mode::Append));
  // The seek itself succeeds in Append mode, but the write still lands after "012".
  ASSERT_TRUE(f.Seek(0));
  ASSERT_TRUE(f.Write("xy", 2));
  f.Close();
  EXPECT_EQ(ReadFile("data.bin"), "012xy");
  ASSERT_TRUE(f.Open("data.bin", fs::File::Mode::Write));
  // Write mode empties the file on opening, so the size starts at 0.
  EXPECT_EQ(f.Size(), 0);
  ASSERT_TRUE(f.Write("012", 3));
  f.Close();

  // The value set is read back unchanged, here through a path spelled in other case.
  ASSERT_TRUE(fs::SetModifiedTime("DATA.bin", 1462266422));
  int64_t t = 0;
  ASSERT_TRUE(fs::GetModifiedTime("data.bin", t));
  EXPECT_EQ(t, 1462266422);

  std::string whole;
  EXPECT_TRUE(fs::ReadWholeFile("data.bin", whole));
  EXPECT_EQ(whole, "012");
  // Given 2, below the file's 3 bytes, the read fails and clears the output rather than leaving
  // part of the file in it.
  EXPECT_FALSE(fs::ReadWholeFile("data.bin", whole, 2));
  EXPECT_TRUE(whole.empty());
}

// Readers hold files open while the updater renames or deletes them.
TEST_F(Fs, AnOpenFileCanBeRenamedAndDeleted) {
  WriteFile("held", "content");
  fs::File reader;
  ASSERT_TRUE(reader.Open("held", fs::File::Mode::Read));
  // The rename and the delete both succeed while reader still holds the file, and it goes on
  // reading the original bytes.
  ASSERT_TRUE(fs::MoveFile("held", "moved"));
  EXPECT_TRUE(fs::DeleteFile("moved"));
  char buf[7];
  ASSERT_TRUE(reader.ReadExact(buf, 7));
  EXPECT_EQ(std::string(buf, 7), "content");
}

// Launcher paths are GBK; on disk the names are the same characters.
TEST_F(Fs, GbkNamesReachTheFileSystemAsTheSameCharacters) {
  const std::string folder = "\xD6\xD0\xCE\xC4";               // 中文
  const std::string file = folder + "\\\xC8\xD5\xD6\xBE.txt";  // 中文\日志.txt
  ASSERT_TRUE(fs::CreateDirs(folder));
  ASSERT_TRUE(fs::WriteFileAtomic(file, "log"));
  // Read back through the UTF-8 native path, the file holds what was written under its GBK name.
  EXPECT_EQ(ReadFile(dir_ / "\xE4\xB8\xAD\xE6\x96\x87/\xE6\x97\xA5\xE5\xBF\x97.txt"), "log");
  WriteFile(dir_ / "\xE4\xB8\xAD\xE6\x96\x87/\xE6\x88\x90\xE5\x8A\x9F.dat", "ok");  // 成功.dat
  std::vector<fs::DirEntry> entries;
  ASSERT_TRUE(fs::ListDir(folder, entries));
  std::sort(entries.begin(), entries.end(), [](auto& x, auto& y) { return x.name < y.name; });
  ASSERT_EQ(entries.size(), 2u);
  // ListDir gives names back in GBK, so 成功.dat sorts first: its first byte 0xB3 is below 0xC8.
  EXPECT_EQ(entries[0].name, "\xB3\xC9\xB9\xA6.dat");
  EXPECT_EQ(entries[1].name, "\xC8\xD5\xD6\xBE.txt");
  std::string data;
  EXPECT_TRUE(fs::ReadWholeFile(folder + "\\" + entries[0].name, data));
  EXPECT_EQ(data, "ok");
  std::FILE* stream = fs::OpenStdioFile(file, "rb");
  ASSERT_NE(stream, nullptr);
  std::fclose(stream);
  ASSERT_TRUE(fs::SetCurrentDir(folder));
  // CurrentDir reports the folder in GBK again, joined to the TempDir with a backslash.
  EXPECT_EQ(fs::CurrentDir(), platform::FromNativePath(dir_.path()) + "\\" + folder);
}

TEST_F(Fs, CurrentDirAndProgramPathAreLauncherPaths) {
  std::string cwd = fs::CurrentDir();
  // The launcher form of the current folder maps back to the TempDir's own native path and holds
  // no forward slash.
  EXPECT_EQ(platform::ToNativePath(cwd), dir_.path());
  EXPECT_EQ(cwd.find('/'), std::string::npos);
  std::string program = fs::ProgramPath();
  // The running test program is built as platform_tests, so that name shows in its path.
  EXPECT_NE(program.find("platform_tests"), std::string::npos);
  EXPECT_TRUE(fs::IsFile(program));
  ASSERT_TRUE(fs::CreateDirs("sub"));
  ASSERT_TRUE(fs::SetCurrentDir("sub"));
  EXPECT_EQ(fs::CurrentDir(), cwd + "\\sub");
}

// Without links the answer depends on the names alone.
TEST_F(Fs, StaysInsideWithoutLinks) {
  ASSERT_TRUE(fs::CreateDirs("game\\bin") && fs::CreateDirs("outside"));
  const struct {
    const char* path;
    const char* root;
    bool inside;
  } rows[] = {
      {"game\\bin\\x.txt", "game", true},
      {"game\\bin\\new\\deep\\x.txt", "game", true},
      {"game", "game", true},
      {"game\\bin\\..\\x.txt", "game", true},
      {"game\\bin\\no\\..\\..\\..\\x.txt", "game", false},
      {"outside\\x.txt", "game", false},
      {"gamex\\x.txt", "game", false},  // a sibling sharing the root's name as a prefix
      {"game\\bin\\x.txt", "nowhere", false},
  };
  // ".." is resolved by name: "game\\bin\\..\\x.txt" is "game\\x.txt", inside, while three levels
  // up from "game\\bin\\no" is above game.
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.path) + " in " + r.root);
    EXPECT_EQ(fs::StaysInside(r.path, r.root), r.inside);
  }
  // Absolute launcher paths are judged the same way as relative ones.
  EXPECT_TRUE(fs::StaysInside(platform::FromNativePath(dir_ / "game/bin/x.txt"),
                              platform::FromNativePath(dir_ / "game")));
}

}  // namespace
