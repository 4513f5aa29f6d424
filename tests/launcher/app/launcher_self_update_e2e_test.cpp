// The launcher's self-update against nginx with the real launcher: release
// B ships a changed "launcher.exe". Killed at any point of the replacement,
// or starting from a read-only program, the next run still ends with B's
// launcher in place and no ".new" copy beside it. And the launcher files'
// download time counts in the usage report of the whole update.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <regex>
#include <thread>

#include "launcher/app/patch_dlg_texts.h"
#include "platform/text.h"
#include "tests/launcher/app/release_scenario.h"
#include "tests/support/pack_bytes.h"

namespace release_e2e {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

enum class KillPoint {
  kNone,
  kLauncherDownloaded,  // B's launcher is in PatchTemp, not yet installed
  kNewCopyWritten,      // "launcher.exe.new" exists
  kRestarting,          // the restart through the copy has begun
};

struct SelfUpdateCase {
  const char* name;
  KillPoint kill;
  bool readOnlyProgram;
};

void PrintTo(const SelfUpdateCase& c, std::ostream* os) { *os << c.name; }

class SelfUpdateKillTest : public ReleaseScenario, public ::testing::WithParamInterface<SelfUpdateCase> {
 protected:
  // Polls until the point is reached; false after 60 s.
  bool WaitFor(KillPoint point) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      switch (point) {
        case KillPoint::kNone:
          return true;
        case KillPoint::kLauncherDownloaded:
          if (fs::exists(Bin() + "/LauncherCfg/PatchTemp/bin/launcher.exe")) return true;
          break;
        case KillPoint::kNewCopyWritten:
          if (fs::exists(Bin() + "/launcher.exe.new")) return true;
          break;
        case KillPoint::kRestarting: {
          // "重新启动new Launcher:"
          const std::string format = patch_dlg_texts::kRestartingNewLauncher;
          const std::string started = platform::text::AnsiToUtf8(format.substr(0, format.size() - 2));
          if (LauncherLog().find(started) != kNpos) return true;
          break;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
};

TEST_P(SelfUpdateKillTest, TheNextRunEndsWithReleaseBsLauncherAndNoCopyLeft) {
  const SelfUpdateCase& c = GetParam();
  const std::string b = MakeRelease({'B', kVersionB, 1});
  Publish(b);
  NewGameFolder();
  const std::string oldProgram = ReadFile(Bin() + "/launcher.exe");
  if (c.readOnlyProgram) {
    ASSERT_EQ(chmod((Bin() + "/launcher.exe").c_str(), 0555), 0);
  }

  if (c.kill != KillPoint::kNone) {
    StartLauncher();
    ASSERT_TRUE(WaitFor(c.kill)) << LauncherLog();
    KillUpdaters();
  }
  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  SCOPED_TRACE(LauncherLog());
  ExpectInstalled(b, 1);  // B's launcher with its recorded digest, and nothing else left
  EXPECT_NE(ReadFile(Bin() + "/launcher.exe"), oldProgram);
  EXPECT_FALSE(fs::exists(Bin() + "/launcher.exe.new"));
  EXPECT_NE(WaitGameOutput().find(std::string("version ") + kVersionB), kNpos) << GameOutput();
}

std::string CaseName(const ::testing::TestParamInfo<SelfUpdateCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Points, SelfUpdateKillTest,
    ::testing::Values(SelfUpdateCase{"ReadOnlyProgram", KillPoint::kNone, true},
                      SelfUpdateCase{"KilledAfterTheDownload", KillPoint::kLauncherDownloaded, false},
                      SelfUpdateCase{"KilledWithTheCopyWritten", KillPoint::kNewCopyWritten, false},
                      SelfUpdateCase{"KilledDuringTheRestart", KillPoint::kRestarting, false}),
    CaseName);

// Launcher files (fetched by their MD5) are served at 100 KiB/s, so fetching a changed skin takes
// seconds; nothing else is slowed.
class LauncherDownloadTimeTest : public ReleaseScenario {
 protected:
  LauncherDownloadTimeTest() : ReleaseScenario("location ~ \"/[0-9a-f]{32}$\" { limit_rate 100k; }") {}

  // The "time=%us" of the report with `code`; -1 when there is none.
  long ReportedSeconds(int code) const {
    const std::regex line("~0~" + std::to_string(code) + "~0~[^\\n]*time=([0-9]+)s");
    std::smatch match;
    const std::string tally = Tally();
    return std::regex_search(tally, match, line) ? std::stol(match[1].str()) : -1;
  }
};

TEST_F(LauncherDownloadTimeTest, TheWholeUpdatesReportCountsTheLauncherFilesDownload) {
  const std::string a = MakeRelease({'A', kVersionA, 1});
  const std::string skin = "Bin/LauncherCfg/Skin Pack/bg 1.png";
  WriteFile(a + "/" + skin, pack_bytes::Noise(400000, 21));  // incompressible
  Publish(a);
  NewGameFolder();
  // Every launcher file but the skin is installed already, so the launcher
  // is not restarted and the whole update runs in one process.
  FileList launcher = ReadFileList(Published("bin/launchercfg/launcherfilelist_1.xml"));
  ASSERT_EQ(launcher.count("..\\bin\\launchercfg\\skin pack\\bg 1.png"), 1u);
  std::string installed = "<Root>\n";
  for (const auto& [name, listed] : launcher) {
    if (name.find("skin pack") != kNpos) continue;
    std::string relative = name.substr(3);
    for (char& ch : relative)
      if (ch == '\\') ch = '/';
    // The release's names are in mixed case; the list's are lower-cased.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(a)) {
      std::string found = fs::relative(entry.path(), a).string();
      std::string lower = found;
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (lower != relative || !entry.is_regular_file()) continue;
      fs::create_directories(fs::path(dir_ / ("Game/" + found)).parent_path());
      fs::copy_file(entry.path(), dir_ / ("Game/" + found), fs::copy_options::overwrite_existing);
    }
    installed += "<File FileName=\"" + name + "\" MD5=\"" + listed.md5 + "\" Size=\"" +
                 std::to_string(listed.size) + "\"/>\n";
  }
  WriteFile(Bin() + "/LauncherCfg/LauncherFileList.xml", installed + "</Root>\n");

  ASSERT_TRUE(RunLauncher()) << LauncherLog();
  ExpectInstalled(a, 1);
  const std::string tally = Tally();
  const long launcherFiles = ReportedSeconds(3139), download = ReportedSeconds(3239),
             install = ReportedSeconds(3249), whole = ReportedSeconds(3299);
  ASSERT_GE(launcherFiles, 2) << "the slowed skin took seconds\n" << tally;
  ASSERT_GE(download, 0) << tally;
  ASSERT_GE(install, 0) << tally;
  // Whole seconds of each stage, and of their sum: the sum of the parts'
  // whole seconds, plus at most one per part cut off.
  EXPECT_GE(whole, launcherFiles + download + install) << tally;
  EXPECT_LE(whole, launcherFiles + download + install + 2) << tally;
  EXPECT_NE(tally.find(std::string("~0~3299~0~Launcher.exe,LatestVersion=") + kVersionA + ",size="), kNpos)
      << tally;
}

}  // namespace
}  // namespace release_e2e
