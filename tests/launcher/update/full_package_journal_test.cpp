// The moves of a full package: their order, the running program's new copy,
// and the next start finishing what a failure or a kill left.
#include "launcher/update/full_package_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/path.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace journal = full_package_journal;
using testing_support::ReadFile;
using testing_support::WriteFile;

class FullPackageJournalTest : public ::testing::Test {
 protected:
  // A launcher path below the client folder.
  std::string Client(const std::string& name) const { return client_ + name; }
  std::string Native(const std::string& launcherPath) const { return platform::ToNativePath(launcherPath); }
  // An unpacked file `name` with `content`, and its move to the client name.
  FullPackageMove Unpacked(const std::string& name, const std::string& content) {
    const std::string from = client_ + "Install\\Install\\Tarn\\" + name;
    WriteFile(Native(from), content);
    return {from, client_ + name};
  }
  std::vector<std::string> Targets(const std::vector<FullPackageMove>& moves) const {
    std::vector<std::string> names;
    for (const FullPackageMove& move : moves) names.push_back(move.to.substr(client_.size()));
    return names;
  }

  testing_support::TempDir dir_;
  // Capitals on the way: only the names below the folder are folded.
  const std::string client_ = platform::FromNativePath(dir_.path()) + "\\Game\\Bin\\";
  const std::string journal_ = client_ + "Install\\" + journal::kName;
};

TEST_F(FullPackageJournalTest, TheReleasesOwnFilesMoveLastAndTheRunningProgramGoesToItsNewCopy) {
  WriteFile(Native(Client("launcher.exe")), "the running launcher");
  std::vector<FullPackageMove> moves = {
      Unpacked("launchercfg\\newupdatecfg.xml", "configuration"),
      Unpacked("launchercfg\\clientfilelist.xml", "client list"),
      Unpacked("bin\\a.dll", "a"),
      Unpacked("launcher.exe", "the new launcher"),
      Unpacked("data.vsk", "pack"),
  };
  EXPECT_TRUE(journal::Arrange(moves, client_, "Launcher.exe"));
  EXPECT_EQ(Targets(moves),
            (std::vector<std::string>{"bin\\a.dll", "launcher.exe.new", "data.vsk",
                                      "launchercfg\\clientfilelist.xml", "launchercfg\\newupdatecfg.xml"}));

  // The same program as the one running: nothing to replace.
  std::vector<FullPackageMove> same = {Unpacked("launcher.exe", "the running launcher"),
                                       Unpacked("bin\\a.dll", "a")};
  EXPECT_FALSE(journal::Arrange(same, client_, "launcher.exe"));
  EXPECT_EQ(Targets(same), std::vector<std::string>{"bin\\a.dll"});
}

TEST_F(FullPackageJournalTest, ReadRefusesAForeignOrDamagedList) {
  const std::string download = client_ + "Install\\";
  const std::vector<FullPackageMove> moves = {Unpacked("bin\\a.dll", "a"),
                                              Unpacked("launchercfg\\newupdatecfg.xml", "c")};
  ASSERT_TRUE(journal::Write(journal_, moves));
  std::vector<FullPackageMove> read;
  ASSERT_TRUE(journal::Read(journal_, download, client_, read));
  EXPECT_EQ(Targets(read), Targets(moves));

  const std::string good = ReadFile(Native(journal_));
  const std::string header = good.substr(0, good.find('\n') + 1);
  const struct {
    const char* why;
    std::string text;
  } rows[] = {
      {"no header", good.substr(header.size())},
      {"cut in a line", good.substr(0, good.size() - 3)},
      {"a target outside the client folder",
       header + download + "Install\\Tarn\\x\t" + platform::FromNativePath(dir_.path()) + "x\\evil\n"},
      {"a target climbing out", header + download + "Install\\Tarn\\x\t" + client_ + "..\\evil\n"},
      {"a source outside the download folder", header + client_ + "bin\\a.dll\t" + client_ + "b.dll\n"},
      {"a target in the download folder", header + download + "x\t" + download + "y\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    WriteFile(Native(journal_), row.text);
    EXPECT_FALSE(journal::Read(journal_, download, client_, read));
  }
}

// Killed after some moves, or stopped by one that failed: the next start
// makes the rest, the update configuration last, and the download folder goes.
TEST_F(FullPackageJournalTest, TheNextStartFinishesTheMoves) {
  std::vector<FullPackageMove> moves = {Unpacked("bin\\a.dll", "new a"), Unpacked("data\\b.dat", "new b"),
                                        Unpacked("launchercfg\\newupdatecfg.xml", "new configuration")};
  WriteFile(Native(Client("launchercfg\\newupdatecfg.xml")), "old configuration");
  ASSERT_TRUE(journal::Write(journal_, moves));
  // The first move was made before the kill; the second cannot be made.
  fs::create_directories(Native(Client("bin")));
  fs::rename(Native(moves[0].from), Native(moves[0].to));
  WriteFile(Native(Client("data")), "a file where the folder belongs");

  EXPECT_EQ(journal::Resume(client_), journal::Resumed::kFailed);
  EXPECT_EQ(ReadFile(Native(Client("launchercfg\\newupdatecfg.xml"))), "old configuration")
      << "the release's own files wait for everything before them";
  EXPECT_TRUE(fs::exists(Native(journal_)));

  fs::remove(Native(Client("data")));
  EXPECT_EQ(journal::Resume(client_), journal::Resumed::kFinished);
  EXPECT_EQ(ReadFile(Native(Client("bin\\a.dll"))), "new a");
  EXPECT_EQ(ReadFile(Native(Client("data\\b.dat"))), "new b");
  EXPECT_EQ(ReadFile(Native(Client("launchercfg\\newupdatecfg.xml"))), "new configuration");
  EXPECT_FALSE(fs::exists(Native(client_ + "Install")));
  EXPECT_EQ(journal::Resume(client_), journal::Resumed::kNothing);
}

}  // namespace
