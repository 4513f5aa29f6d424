// The scriptable fake downloader, driven as the launcher will drive it: found
// by its title, ordered with a message, answering with its script's messages
// and records.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/fs.h"
#include "platform/message_loop.h"
#include "platform/process.h"
#include "platform/window.h"
#include "tests/platform/window_test_env.h"

namespace {

using platform::LParam;
using platform::LResult;
using platform::Process;
using platform::WindowHandle;
using platform::WParam;
using testing_support::ReadFile;
using testing_support::WriteFile;
using window_test::BinPath;

// One message that the fixture's launcher window received. kind and bytes are filled only for
// WM_COPYDATA, from the copy's dwData and payload.
struct Received {
  uint32_t message;
  uintptr_t kind;  // WM_COPYDATA only
  std::string bytes;
};

// Reads a uint32_t in host byte order; memcpy avoids an unaligned read. The caller must keep
// offset + 4 within bytes.
uint32_t U32At(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

class FetcherPeer : public ::testing::Test {
 protected:
  // Creates the window the fetcher looks for and records every message it receives. Message 4028
  // is answered with 9 and every other message with 1, which is why the fetcher's record ends its
  // entries with "sent 4028 9" and "sent-copydata ... 1".
  void SetUp() override {
    work_.Enter();
    launcher_ = platform::CreateWindow(
        "VESK_LAUNCHER_TARN", "Tarn", [this](WindowHandle, uint32_t m, WParam, LParam l) {
          Received r{m, 0, {}};
          if (m == platform::WM_COPYDATA) {
            auto* copy = reinterpret_cast<const platform::CopyDataStruct*>(l);
            r.kind = copy->dwData;
            // The payload is copied into the record, so it outlives this handler call.
            r.bytes.assign(static_cast<const char*>(copy->lpData), copy->cbData);
          }
          received_.push_back(r);
          return LResult{m == 4028 ? 9 : 1};
        });
    ASSERT_NE(launcher_, 0u);
  }
  void TearDown() override { platform::DestroyWindow(launcher_); }

  // Linear scan of everything received so far; the tests use it as the stop condition for
  // PumpMessagesUntil.
  bool Got(uint32_t message) {
    for (auto& r : received_) {
      if (r.message == message) return true;
    }
    return false;
  }

  window_test::RuntimeFolderScope runtime_;
  testing_support::TempDir work_;
  WindowHandle launcher_ = 0;
  std::vector<Received> received_;
};

TEST_F(FetcherPeer, AnswersTheDownloadOrderAndTheStopWithItsScript) {
  WriteFile("fetch.script",
            "# a download of one file\n"
            "on 4024\n"
            "  result 1\n"
            "  post 4025 0 0\n"
            "  copydata 4026 text a.gz\n"
            "  copydata 4027 progress 0 50 1000\n"
            "  copydata 4035 progress 2000 0 0 nospeed\n"
            "  copy src.bin LauncherCfg\\PatchTemp\\a\n"
            "  send 4028 0 0\n"
            "on 4030\n"
            "  send 4031 0 0\n");
  // The explicit length keeps the embedded NUL bytes, so the script's copy step must reproduce all
  // eight bytes in LauncherCfg/PatchTemp/a.
  WriteFile("src.bin", std::string("\x05\0\0\0zlib", 8));
  platform::fs::CreateDirs("LauncherCfg\\PatchTemp");
  // Started as the launcher starts it: no arguments, settings from the environment.
  window_test::SetEnv("FAKE_FETCHER_SCRIPT", "fetch.script");
  window_test::SetEnv("FAKE_FETCHER_RECORD", "fetcher.txt");
  Process fetcher;
  // The two variables are set only around Start, so the child inherits them and later processes do
  // not.
  bool started = fetcher.Start(BinPath("fake_fetcher"), {});
  window_test::SetEnv("FAKE_FETCHER_SCRIPT", nullptr);
  window_test::SetEnv("FAKE_FETCHER_RECORD", nullptr);
  ASSERT_TRUE(started);

  WindowHandle f = 0;
  // Pumps messages while the fetcher starts, until a window titled Fetcher.exe can be found.
  ASSERT_TRUE(
      platform::PumpMessagesUntil([&] { return (f = platform::FindWindow(nullptr, "Fetcher.exe")); }, 10000));
  // The order comes from a worker thread while the window's thread runs its
  // loop, so the sent reports arrive in the order the downloader made them.
  // The posted one may come later on Windows, which handles a message sent
  // from another process ahead of a waiting post.
  std::atomic<LResult> answer{-1};
  // SendMessage blocks until the fetcher's handler returns, so it runs on another thread. This
  // thread keeps pumping so it can receive the reports the fetcher sends back in the meantime.
  std::thread order([&] { answer = platform::SendMessage(f, 4024, 0, 0); });
  // Waits for both messages because the posted 4025 may arrive after the last sent one, 4028.
  ASSERT_TRUE(platform::PumpMessagesUntil([&] { return Got(4028) && Got(4025); }, 10000));
  order.join();
  EXPECT_EQ(answer.load(), 1);
  // Five messages arrive: the post 4025 plus four sends, which are three copydata and 4028.
  // Filtering out the post leaves the sends in the order the script gave them.
  ASSERT_EQ(received_.size(), 5u);
  std::vector<Received> sent;
  for (auto& r : received_) {
    if (r.message != 4025) sent.push_back(r);
  }
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].kind, 4026u);
  // A length of 5 means the text arrives with its terminating NUL.
  EXPECT_EQ(sent[0].bytes, std::string("a.gz", 5));
  EXPECT_EQ(sent[1].kind, 4027u);
  // Tracing both progress lines gives the layout of a 276-byte record. The first number is at
  // offset 4 (2000), the next two are at 268 and 272 (50 and 1000), and byte 264 is 1 only when
  // nospeed is given.
  ASSERT_EQ(sent[1].bytes.size(), 276u);
  EXPECT_EQ(sent[1].bytes[264], 0);
  EXPECT_EQ(U32At(sent[1].bytes, 268), 50u);
  EXPECT_EQ(U32At(sent[1].bytes, 272), 1000u);
  EXPECT_EQ(sent[2].kind, 4035u);
  EXPECT_EQ(U32At(sent[2].bytes, 4), 2000u);
  EXPECT_EQ(sent[2].bytes[264], 1);
  EXPECT_EQ(sent[3].message, 4028u);
  EXPECT_EQ(ReadFile("LauncherCfg/PatchTemp/a"), ReadFile("src.bin"));

  // The stop order 4030 is answered with 0, and the script's reply 4031 then arrives as a send.
  EXPECT_EQ(platform::SendMessage(f, 4030, 0, 0), 0);
  ASSERT_TRUE(platform::PumpMessagesUntil([&] { return Got(4031); }, 10000));
  // WM_CLOSE appears in the record as "message 16 0 0" and is followed by a normal exit with code
  // 0.
  platform::SendMessage(f, platform::WM_CLOSE, 0, 0);
  int code = -1;
  ASSERT_TRUE(platform::PumpMessagesUntil(
      [&] { return fetcher.WaitForExit(0, &code) == Process::Wait::Exited; }, 10000));
  EXPECT_EQ(code, 0);
  std::vector<std::string> expected = {"ready " + std::to_string(f),
                                       "message 4024 0 0",
                                       "posted 4025",
                                       "sent-copydata 4026 1",
                                       "sent-copydata 4027 1",
                                       "sent-copydata 4035 1",
                                       "sent 4028 9",
                                       "message 4030 0 0",
                                       "sent 4031 1",
                                       "message 16 0 0",
                                       "exit 0"};
  // The fetcher records each step in order. The 1 after each copydata and the 9 after 4028 are
  // this fixture's own answers.
  EXPECT_EQ(window_test::ReadLines("fetcher.txt"), expected);
}

TEST_F(FetcherPeer, ABadScriptIsReportedWithItsLine) {
  WriteFile("bad.script", "on 4024\n  sned 4025 0 0\n");
  Process fetcher;
  // This time the script and record file are passed as arguments instead of through the
  // environment.
  ASSERT_TRUE(fetcher.Start(BinPath("fake_fetcher"), {"--script", "bad.script", "--record", "bad.txt"}));
  int code = -1;
  ASSERT_EQ(fetcher.WaitForExit(10000, &code), Process::Wait::Exited);
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(window_test::HasLineStarting("bad.txt", "bad-script line 2: "));
  EXPECT_EQ(platform::FindWindow(nullptr, "Fetcher.exe"), 0u);
}

}  // namespace
