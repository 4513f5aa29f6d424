// Windows and messages between processes, with the test peers as the other
// side: the fake game platform and the fake game client.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "platform/message_loop.h"
#include "platform/process.h"
#include "platform/window.h"
#include "tests/platform/window_test_env.h"

namespace {

using platform::CopyDataStruct;
using platform::LParam;
using platform::LResult;
using platform::Process;
using platform::WindowHandle;
using platform::WParam;
using window_test::BinPath;
using window_test::ReadLines;

// Lower-case hex with two digits per byte; unsigned char keeps bytes above 0x7f from being
// sign-extended.
std::string Hex(const std::string& bytes) {
  std::string out;
  char two[3];
  for (unsigned char c : bytes) {
    std::snprintf(two, sizeof two, "%02x", c);
    out += two;
  }
  return out;
}

// A timeout of 0 returns at once, so PumpMessagesUntil can poll this while it serves messages.
bool Exited(Process& p, int* code) { return p.WaitForExit(0, code) == Process::Wait::Exited; }

class WindowProcesses : public ::testing::Test {
 protected:
  std::string Record() const { return work_ / "record.txt"; }

  window_test::RuntimeFolderScope runtime_;
  testing_support::TempDir work_;
};

TEST_F(WindowProcesses, PlatformFindsTheLauncherAndTradesRegisteredMessagesForRecords) {
  // Registered messages get their numbers at run time from their names. The platform peer
  // registers the same names, and its record shows each name with its number.
  const uint32_t check = platform::RegisterWindowMessage("CHECK_VERSION_MESSAGE_FOR_PLATFORM");
  const uint32_t restore = platform::RegisterWindowMessage("{4277FC4A-F042-48b8-9040-816558B54811}");
  // A 1312-byte record of zeros with two fields set; the peer must record every byte of it, as
  // shown in hex.
  std::string reply(1312, '\0');
  reply[0] = 82;
  std::memcpy(&reply[532], "VESK_LAUNCHER_TARN", 18);
  int checks = 0, restores = 0;
  std::vector<LResult> answers;
  WindowHandle launcher = 0;
  // launcher is captured by reference so the handler can pass its own handle as wParam once
  // CreateWindow has returned.
  launcher =
      platform::CreateWindow("VESK_LAUNCHER_TARN", "Tarn", [&](WindowHandle, uint32_t m, WParam, LParam) {
        if (m == check) {
          // Answers with a record, sent while the platform still waits for us.
          ++checks;
          // This send runs inside the handler for the check while the platform is still blocked in
          // its own send. The platform therefore has to serve incoming sends while it waits.
          WindowHandle peer = platform::FindWindow(nullptr, "vesk platform");
          CopyDataStruct copy{10025, static_cast<uint32_t>(reply.size()), reply.data()};
          answers.push_back(
              platform::SendMessage(peer, platform::WM_COPYDATA, launcher, reinterpret_cast<LParam>(&copy)));
          // The platform records 77 as the answer to its check send. A restore is answered with 55
          // and every other message with 0.
          return LResult{77};
        }
        if (m == restore) ++restores;
        return LResult{m == restore ? 55 : 0};
      });
  ASSERT_NE(launcher, 0u);

  Process peer;
  // The peer runs its steps in order: find the launcher, send the check, send the restore, post
  // the check, then wait for two records.
  ASSERT_TRUE(peer.Start(BinPath("fake_platform"), {"--record", Record(), "find", "send-check",
                                                    "send-restore", "post-check", "wait-records", "2"}));
  int code = -1;
  ASSERT_TRUE(platform::PumpMessagesUntil([&] { return Exited(peer, &code); }, 20000));
  EXPECT_EQ(code, 0);
  std::string c = std::to_string(check), r = std::to_string(restore),
              record = "copydata 10025 1312 " + Hex(reply);
  auto lines = ReadLines(Record());
  ASSERT_EQ(lines.size(), 8u) << testing_support::ReadFile(Record());
  EXPECT_EQ(lines[1], "found " + std::to_string(launcher));
  EXPECT_EQ(lines[2], record);
  // The record is logged before the send's answer of 77 because it arrives while that send is
  // still open.
  EXPECT_EQ(lines[3], "sent CHECK_VERSION_MESSAGE_FOR_PLATFORM " + c + " 77");
  EXPECT_EQ(lines[4], "sent {4277FC4A-F042-48b8-9040-816558B54811} " + r + " 55");
  EXPECT_EQ(lines[5], "posted CHECK_VERSION_MESSAGE_FOR_PLATFORM " + c);
  EXPECT_EQ(lines[6], record);
  EXPECT_EQ(lines[7], "exit");
  // One check was sent and one posted. Each made the handler send a record, and both of those
  // sends were answered with 1.
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(restores, 1);
  EXPECT_EQ(answers, (std::vector<LResult>{1, 1}));
  platform::DestroyWindow(launcher);
}

TEST_F(WindowProcesses, ClientWindowIsFoundAndAnswersSentPostedAndCopyData) {
  // These variables are set only around Start, so later processes do not inherit them.
  window_test::SetEnv("FAKE_CLIENT_RECORD", Record().c_str());
  window_test::SetEnv("FAKE_CLIENT_TITLE", "Client Title");
  Process client;
  // Arguments reach the program as given: no shell expands or splits them.
  bool started =
      client.Start(BinPath("fake_client"), {"LauncherShellExecuteGame", "a b", "$HOME", "\"q\"", "*"});
  window_test::SetEnv("FAKE_CLIENT_RECORD", nullptr);
  window_test::SetEnv("FAKE_CLIENT_TITLE", nullptr);
  ASSERT_TRUE(started);
  WindowHandle h = 0;
  ASSERT_TRUE(platform::PumpMessagesUntil(
      [&] { return (h = platform::FindWindow("VESKCLIENTWND", nullptr)); }, 10000));
  // Title search ignores case, so "client TITLE" finds the window titled "Client Title".
  EXPECT_EQ(platform::FindWindow(nullptr, "client TITLE"), h);
  EXPECT_EQ(platform::FindWindow("VESKCLIENTWND", "Client Title"), h);
  EXPECT_EQ(platform::FindWindow("VESKCLIENTWND", "Other"), 0u);
  EXPECT_TRUE(platform::IsWindow(h));

  // WM_USER + 5 with 10 and 20 is logged as "message 1029 10 20", and the client answers with 31.
  EXPECT_EQ(platform::SendMessage(h, platform::WM_USER + 5, 10, 20), 31);
  EXPECT_TRUE(platform::PostMessage(h, platform::WM_USER + 6, 1, 2));
  // Windows would serve the next send ahead of the post if it still waited.
  ASSERT_TRUE(window_test::WaitForLineStarting(Record(), "message 1030 "));
  const char name[] = "a.gz";
  CopyDataStruct copy{4026, sizeof name, name};
  EXPECT_EQ(platform::SendMessage(h, platform::WM_COPYDATA, 0, reinterpret_cast<LParam>(&copy)), 5);
  EXPECT_TRUE(platform::PostMessage(h, platform::WM_CLOSE, 0, 0));
  int code = -1;
  ASSERT_EQ(client.WaitForExit(10000, &code), Process::Wait::Exited);
  EXPECT_EQ(code, 0);

  // Each argument is recorded unchanged, then each message with its wParam and lParam, the
  // copydata in hex, WM_CLOSE as 16, and the exit code.
  std::vector<std::string> expected = {"arg LauncherShellExecuteGame",
                                       "arg a b",
                                       "arg $HOME",
                                       "arg \"q\"",
                                       "arg *",
                                       "ready " + std::to_string(h),
                                       "message 1029 10 20",
                                       "message 1030 1 2",
                                       "copydata 4026 612e677a00",
                                       "message 16 0 0",
                                       "exit 0"};
  EXPECT_EQ(ReadLines(Record()), expected);
  // Once the client has exited, its window can't be found, is not a window, and a send to it
  // returns 0.
  EXPECT_EQ(platform::FindWindow("VESKCLIENTWND", nullptr), 0u);
  EXPECT_FALSE(platform::IsWindow(h));
  EXPECT_EQ(platform::SendMessage(h, platform::WM_USER, 1, 1), 0);
}

TEST_F(WindowProcesses, TheWindowOfAKilledProcessIsNotFound) {
  Process client;
  ASSERT_TRUE(client.Start(BinPath("fake_client"), {}));
  WindowHandle h = 0;
  ASSERT_TRUE(platform::PumpMessagesUntil(
      [&] { return (h = platform::FindWindow("VESKCLIENTWND", nullptr)); }, 10000));
  ASSERT_TRUE(client.Kill());
  int code = -1;
  ASSERT_EQ(client.WaitForExit(10000, &code), Process::Wait::Exited);

  EXPECT_EQ(platform::FindWindow("VESKCLIENTWND", nullptr), 0u);
  EXPECT_FALSE(platform::IsWindow(h));
  LResult result = -1;
  // The send fails for the dead window and sets result to 0 rather than leaving it at -1.
  EXPECT_FALSE(platform::SendMessageTimeout(h, platform::WM_USER, 0, 0, 10000, &result));
  EXPECT_EQ(result, 0);
}

}  // namespace
