// Start-up driven in this process: the main window's run is a recorder, the
// program folder a temporary one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/md5.h"
#include "launcher/app/app_texts.h"
#include "launcher/app/game_start.h"
#include "launcher/app/patch_app.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/message_box.h"
#include "platform/message_loop.h"
#include "platform/named_mutex.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/window.h"
#include "tests/launcher/app/app_test_env.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Records what the main window was given when start-up reached it. ran stays false when start-up
// stopped before the window.
struct WindowRun {
  bool ran = false;
  int launchMode = -1;
  std::vector<std::string> arguments;
  std::string layoutPath, caption, workingDir;
};

// Builds a minimal valid layout whose caption shows which file was loaded. The one-entry string
// table is what lets LoadLayout succeed.
std::string Layout(const std::string& caption) {
  return "<root><window caption=\"" + caption +
         "\"/><lineSelectDlg/><stringtable><string code=\"A\" text=\"a\"/></stringtable></root>";
}

class PatchAppTest : public ::testing::Test {
 protected:
  // Works inside the temporary folder with the main layout and a program file. The bytes of that
  // file are what .new copies are compared against.
  void SetUp() override {
    dir_.Enter();
    mkdir((dir_ / "LauncherCfg").c_str(), 0755);
    WriteFile(dir_ / "LauncherCfg/NewLauncherCfg.xml", Layout("main"));
    WriteFile(dir_ / "launcher.exe", "program bytes v2");
  }

  // Shortens the waits so tests run fast: 2 s for the client, 20 ms between instance-mutex
  // attempts, and no delay before the self-update.
  CPatchApp::Options Fast(const std::string& programName = "launcher.exe") {
    CPatchApp::Options options;
    options.programPath = platform::FromNativePath(dir_ / programName);
    options.clientWaitMs = 2000;
    options.instanceRetryMs = 20;
    options.selfUpdateDelayMs = 0;
    return options;
  }

  // Runs start-up with a recording main window and a recording box handler.
  CPatchApp::Stop Run(const std::vector<std::string>& argv, const CPatchApp::Options& options,
                      int* exitCode = nullptr) {
    // Resetting the records lets one test call Run several times and check each call on its own.
    run_ = WindowRun();
    boxes_.clear();
    // Every box is answered OK and recorded, so nothing waits for a user.
    platform::ScopedMessageBoxHandler recorder([&](const platform::MessageBoxRequest& box) {
      boxes_.push_back(box);
      return platform::MessageBoxAnswer::Ok;
    });
    // The callback takes the main window's place. It records the mode, the remaining arguments,
    // the layout path, the caption and the current folder at the moment the window would have run.
    CPatchApp app(
        [&](CPatchApp& a, MainWindowStart& window) {
          run_.ran = true;
          run_.launchMode = window.launchMode;
          run_.arguments = a.Arguments();
          run_.layoutPath = window.layout.path;
          run_.caption = window.layout.values.caption;
          run_.workingDir = platform::fs::CurrentDir();
        },
        options);
    // InitInstance returns false both when the window ran and when start-up stopped; StoppedAt
    // tells the two apart.
    EXPECT_FALSE(app.InitInstance(argv));
    if (exitCode) *exitCode = app.ExitCode();
    return app.StoppedAt();
  }

  app_test::IsolatedUserFolders folders_;
  TempDir dir_;
  WindowRun run_;
  std::vector<platform::MessageBoxRequest> boxes_;
};

TEST_F(PatchAppTest, MainWindowGetsModeArgumentsAndLayout) {
  // Starting from another folder shows that the app changes into its program folder by itself.
  TempDir elsewhere;
  elsewhere.Enter();
  int exitCode = 1;
  // -CheckVersion selects mode 1. The --pelmo option is dropped from the arguments handed on,
  // while the path stays.
  EXPECT_EQ(Run({"launcher.exe", "-CheckVersion", "D:\\p.xpack", "--pelmo"}, Fast(), &exitCode),
            CPatchApp::Stop::None);
  EXPECT_EQ(exitCode, 0);
  ASSERT_TRUE(run_.ran);
  EXPECT_EQ(run_.launchMode, 1);
  EXPECT_EQ(run_.arguments, (std::vector<std::string>{"-CheckVersion", "D:\\p.xpack"}));
  EXPECT_EQ(run_.caption, "main");
  EXPECT_EQ(run_.workingDir, platform::FromNativePath(dir_.path())) << "works in the program folder";
  // The layout path is built with backslashes from the program folder, whatever folder the test
  // started in.
  EXPECT_EQ(run_.layoutPath, platform::FromNativePath(dir_.path()) + "\\LauncherCfg\\NewLauncherCfg.xml");
  EXPECT_TRUE(boxes_.empty());
  // The association is written on every start.
  EXPECT_NE(ReadFile(folders_ / "data/applications/vesk-quorl-patch-file.desktop").find("launcher.exe"),
            std::string::npos);
}

TEST_F(PatchAppTest, ChannelTagPicksLayoutAndLoginSettings) {
  // A [[tag]] first argument picks NewLauncherCfg[[tag]].xml and copies [[tag]]VeskLogin.ini over
  // VeskLogin.ini.
  WriteFile(dir_ / "LauncherCfg/NewLauncherCfg[[qq]].xml", Layout("channel"));
  WriteFile(dir_ / "[[qq]]VeskLogin.ini", "[Login]\nChannel=qq\n");
  WriteFile(dir_ / "VeskLogin.ini", "[Login]\nChannel=main\n");
  // The upper-case tag still finds the lower-case files. The tag itself is not passed on, which
  // leaves only -x.
  EXPECT_EQ(Run({"launcher.exe", "[[QQ]]", "-x"}, Fast()), CPatchApp::Stop::None);
  EXPECT_EQ(run_.caption, "channel");
  EXPECT_EQ(run_.arguments, (std::vector<std::string>{"-x"}));
  EXPECT_EQ(ReadFile(dir_ / "VeskLogin.ini"), "[Login]\nChannel=qq\n");

  // A tag naming a path is no channel: the main layout, the settings untouched.
  WriteFile(dir_ / "VeskLogin.ini", "[Login]\nChannel=main\n");
  EXPECT_EQ(Run({"launcher.exe", "[[..\\..\\qq"}, Fast()), CPatchApp::Stop::None);
  EXPECT_EQ(run_.caption, "main");
  EXPECT_EQ(ReadFile(dir_ / "VeskLogin.ini"), "[Login]\nChannel=main\n");
}

TEST_F(PatchAppTest, LeftOverCopyIsDroppedOnlyWhenIdentical) {
  // Same bytes as launcher.exe, so this copy is left over from a finished replacement.
  WriteFile(dir_ / "launcher.exe.new", "program bytes v2");
  // The read-only flag must not prevent the deletion.
  platform::fs::SetReadOnly("launcher.exe.new", true);
  EXPECT_EQ(Run({"launcher.exe"}, Fast()), CPatchApp::Stop::None);
  EXPECT_FALSE(platform::fs::Exists("launcher.exe.new")) << "identical, even read-only: deleted";

  WriteFile(dir_ / "launcher.exe.new", "program bytes v3");
  EXPECT_EQ(Run({"launcher.exe"}, Fast()), CPatchApp::Stop::None);
  EXPECT_EQ(ReadFile(dir_ / "launcher.exe.new"), "program bytes v3") << "different: kept";
}

// A ".new" copy beside the program whose digest the installed launcher list
// records is a replacement cut short (killed after the list was saved): the
// start completes it by restarting through the copy. A copy the list does not
// vouch for is never run.
TEST_F(PatchAppTest, NewCopyRecordedAsInstalledCompletesTheReplacement) {
  const std::string copy = "#!/bin/sh\necho \"$@\" >started.txt\n";
  // The list's MD5 attribute is compared against this digest. The upper-case row shows the
  // comparison ignores letter case.
  const std::string copyMd5 = Md5Hex(copy.data(), copy.size());
  struct Row {
    const char* name;
    std::string recorded;  // the installed list's MD5 of ..\bin\launcher.exe
    CPatchApp::Stop stop;
    bool started;
  } rows[] = {
      {"recorded: restarted through the copy", copyMd5, CPatchApp::Stop::SelfReplaced, true},
      {"recorded in upper case", "", CPatchApp::Stop::SelfReplaced, true},
      {"another digest recorded: left alone", std::string(32, '0'), CPatchApp::Stop::None, false},
      {"not recorded: left alone", "-", CPatchApp::Stop::None, false},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.recorded.empty()) {
      row.recorded = copyMd5;
      for (char& c : row.recorded) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::remove((dir_ / "started.txt").c_str());
    WriteFile(dir_ / "launcher.exe.new", copy);
    // The copy is a shell script. It must be executable for the restart to run it, and it writes
    // its arguments to started.txt.
    chmod((dir_ / "launcher.exe.new").c_str(), 0755);
    WriteFile(dir_ / "LauncherCfg/LauncherFileList.xml",
              row.recorded == "-" ? "<Root></Root>"
                                  : "<Root><File FileName=\"..\\bin\\launcher.exe\" MD5=\"" + row.recorded +
                                        "\" Size=\"1\"/></Root>");
    // On SelfReplaced the main window never runs. The copy receives only -ver:7, as the file check
    // shows.
    EXPECT_EQ(Run({"launcher.exe", "-ver:7"}, Fast()), row.stop);
    EXPECT_EQ(run_.ran, !row.started);
    EXPECT_TRUE(boxes_.empty());
    if (row.started) {
      ASSERT_TRUE(
          platform::PumpMessagesUntil([&] { return ReadFile(dir_ / "started.txt") == "-ver:7\n"; }, 10000))
          << "the copy runs with the restart command line";
    } else {
      // A short wait gives any started copy time to write its file before the test checks that the
      // file is absent.
      platform::SleepMs(200);
      EXPECT_FALSE(platform::fs::Exists("started.txt"));
      EXPECT_EQ(ReadFile(dir_ / "launcher.exe.new"), copy) << "kept";
    }
    // In every row this start leaves launcher.exe itself untouched.
    EXPECT_EQ(ReadFile(dir_ / "launcher.exe"), "program bytes v2");
  }
}

// Leftovers of earlier runs go at start, logs stay; a check-version launcher
// may run beside one that is using the folder and leaves it alone.
TEST_F(PatchAppTest, StartRemovesWhatEarlierRunsLeftInPatchTemp) {
  // Each pass writes the same three files again. Only the normal start removes them, and the .log
  // file survives both passes.
  for (const char* mode : {"-checkversion", ""}) {
    SCOPED_TRACE(mode);
    WriteFile(dir_ / "LauncherCfg/PatchTemp/NewUpdateCfg.xml", "published");
    WriteFile(dir_ / "LauncherCfg/PatchTemp/data/maps/world.map", "downloaded and installed");
    WriteFile(dir_ / "LauncherCfg/PatchTemp/2026.12.1 9_7_0.log", "module log");
    std::vector<std::string> argv = {"launcher.exe"};
    if (*mode) argv.push_back(mode);
    EXPECT_EQ(Run(argv, Fast()), CPatchApp::Stop::None);
    const bool cleaned = *mode == '\0';
    EXPECT_EQ(platform::fs::Exists("LauncherCfg\\PatchTemp\\NewUpdateCfg.xml"), !cleaned);
    EXPECT_EQ(platform::fs::Exists("LauncherCfg\\PatchTemp\\data\\maps\\world.map"), !cleaned);
    EXPECT_TRUE(platform::fs::Exists("LauncherCfg\\PatchTemp\\2026.12.1 9_7_0.log"));
  }
}

TEST_F(PatchAppTest, NewCopyThatCannotDeleteTheOldProgramStops) {
  WriteFile(dir_ / "launcher.exe.new", "program bytes v3");
  // A read-only launcher.exe cannot be deleted, so the .new copy cannot take its place.
  platform::fs::SetReadOnly("launcher.exe", true);
  // Started as launcher.exe.new, the app must first delete launcher.exe. When that fails it stops
  // with one error box and leaves the old bytes in place.
  EXPECT_EQ(Run({"launcher.exe.new"}, Fast("launcher.exe.new")), CPatchApp::Stop::SelfUpdateFailed);
  EXPECT_FALSE(run_.ran);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, app_texts::kDeleteLauncherFailed);
  EXPECT_EQ(boxes_[0].title, app_texts::kErrorTitle);
  EXPECT_EQ(ReadFile(dir_ / "launcher.exe"), "program bytes v2");
}

TEST_F(PatchAppTest, NewCopyWithoutAnOldProgramRunsItself) {
  // With no old program there is nothing to replace, so the .new copy simply runs as the launcher.
  ASSERT_EQ(std::remove((dir_ / "launcher.exe").c_str()), 0);
  WriteFile(dir_ / "launcher.exe.new", "program bytes v3");
  EXPECT_EQ(Run({"launcher.exe.new"}, Fast("launcher.exe.new")), CPatchApp::Stop::None);
  EXPECT_TRUE(run_.ran);
}

TEST_F(PatchAppTest, RunningClientStopsAllButCheckVersion) {
  platform::Process client;
  // Starts the helper client and polls for up to 10 s until IsClientRunning sees it.
  ASSERT_TRUE(client.Start(app_test::BinDir() + "/fake_client", {}));
  ASSERT_TRUE(platform::PumpMessagesUntil([] { return IsClientRunning(); }, 10000));

  struct Row {
    const char* name;
    std::vector<std::string> argv;
    CPatchApp::Stop stop;
  } rows[] = {
      {"normal", {"launcher.exe"}, CPatchApp::Stop::ClientRunning},
      {"update by platform", {"launcher.exe", "-updatebyplatform"}, CPatchApp::Stop::ClientRunning},
      {"check version runs beside it", {"launcher.exe", "-checkversion"}, CPatchApp::Stop::None},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Run(row.argv, Fast()), row.stop);
    // Only a start that was not stopped reaches the window.
    EXPECT_EQ(run_.ran, row.stop == CPatchApp::Stop::None);
    if (row.stop == CPatchApp::Stop::ClientRunning) {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].text, app_texts::kCloseClientFirst);
      // This box carries the title "launcher", not the error title.
      EXPECT_EQ(boxes_[0].title, "launcher");
    }
  }

  // A channel start waits for the client to go away, then goes on.
  WriteFile(dir_ / "LauncherCfg/NewLauncherCfg[[qq]].xml", Layout("channel"));
  // closeAt is when the closer thread posts WM_CLOSE, and the channel start must not finish before
  // then.
  const uint32_t closeAt = platform::TickCount() + 300;
  std::thread closer([&] {
    platform::SleepMs(300);
    // Closes the client through its window class, which ends the wait inside Run.
    platform::PostMessage(platform::FindWindow(kClientWindowClass, nullptr), platform::WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(Run({"launcher.exe", "[[qq]]"}, Fast()), CPatchApp::Stop::None);
  closer.join();
  // Casting the tick difference to signed makes a start that returned too early give a negative
  // value, even across a tick wrap.
  EXPECT_GE(static_cast<int32_t>(platform::TickCount() - closeAt), 0) << "waited for the client";
  int code = -1;
  // The client must have exited after the posted close, within 10 s.
  EXPECT_EQ(client.WaitForExit(10000, &code), platform::Process::Wait::Exited);
}

TEST_F(PatchAppTest, SecondLauncherGivesUpWithoutABox) {
  platform::NamedMutex first;
  // While this mutex is held, a normal start gives up after its retries and shows no box.
  ASSERT_EQ(first.Create(kInstanceMutexName), platform::NamedMutex::Result::Created);
  EXPECT_EQ(Run({"launcher.exe"}, Fast()), CPatchApp::Stop::AnotherInstance);
  EXPECT_FALSE(run_.ran);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Run({"launcher.exe", "-checkversion"}, Fast()), CPatchApp::Stop::None) << "mode 1 takes no mutex";
  first.Release();

  // After the release, a normal start takes the mutex itself and frees it once the recording
  // window has returned.
  EXPECT_EQ(Run({"launcher.exe"}, Fast()), CPatchApp::Stop::None);
  platform::NamedMutex after;
  EXPECT_EQ(after.Create(kInstanceMutexName), platform::NamedMutex::Result::Created)
      << "released when the window has closed";
}

TEST_F(PatchAppTest, LayoutWithoutStringTableEndsWithMinusOne) {
  WriteFile(dir_ / "LauncherCfg/NewLauncherCfg.xml", "<root><window caption=\"c\"/><lineSelectDlg/></root>");
  int exitCode = 0;
  // A layout error sets exit code -1 and shows one box with the error icon.
  EXPECT_EQ(Run({"launcher.exe"}, Fast(), &exitCode), CPatchApp::Stop::LayoutError);
  EXPECT_EQ(exitCode, -1);
  EXPECT_FALSE(run_.ran);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].icon, platform::MessageBoxIcon::Error);
  platform::NamedMutex after;
  // Creating the mutex succeeds here, so the failed start did not keep it.
  EXPECT_EQ(after.Create(kInstanceMutexName), platform::NamedMutex::Result::Created);
}

}  // namespace

namespace {

// The self-update compares digests; a wrong one would delete a new launcher.
TEST(Md5, KnownDigestsAndFiles) {
  struct Row {
    std::string input, digest;
  } rows[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
  };
  // Known digests: empty input, "abc", eighty digits, and a million 'a's spanning many 64-byte
  // blocks.
  for (const Row& row : rows) EXPECT_EQ(Md5Hex(row.input.data(), row.input.size()), row.digest);

  TempDir dir;
  dir.Enter();
  WriteFile(dir / "f.bin", std::string(70000, 'a') + "tail");
  CMd5 pieces;
  const std::string whole = std::string(70000, 'a') + "tail";
  // Each piece is 63 bytes, one short of the 64-byte MD5 block, so Update calls cross block
  // borders. The last piece is 70004 mod 63 = 11 bytes.
  for (size_t at = 0; at < whole.size(); at += 63)
    pieces.Update(whole.data() + at, std::min<size_t>(63, whole.size() - at));
  // Md5OfFile must match the piecewise digest of the same bytes.
  EXPECT_EQ(Md5OfFile("f.bin"), pieces.FinalHex());
  // A missing file gives an empty string, not a digest.
  EXPECT_EQ(Md5OfFile("missing.bin"), "");
}

}  // namespace
