// Windows and messages between processes, with the test peers as the other
// side: the fake game platform and the fake game client.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/message_loop.h"
#include "platform/posix/window_internal.h"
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

std::string Hex(const std::string& bytes) {
  std::string out;
  char two[3];
  for (unsigned char c : bytes) {
    std::snprintf(two, sizeof two, "%02x", c);
    out += two;
  }
  return out;
}

bool Exited(Process& p, int* code) { return p.WaitForExit(0, code) == Process::Wait::Exited; }

class WindowProcesses : public ::testing::Test {
 protected:
  std::string Record() const { return work_ / "record.txt"; }
  std::string VeskFolder() const { return runtime_.path() + "/vesk-launcher"; }

  window_test::RuntimeFolderScope runtime_;
  testing_support::TempDir work_;
};

TEST_F(WindowProcesses, PlatformFindsTheLauncherAndTradesRegisteredMessagesForRecords) {
  const uint32_t check = platform::RegisterWindowMessage("CHECK_VERSION_MESSAGE_FOR_PLATFORM");
  const uint32_t restore = platform::RegisterWindowMessage("{4277FC4A-F042-48b8-9040-816558B54811}");
  std::string reply(1312, '\0');
  reply[0] = 82;
  std::memcpy(&reply[532], "VESK_LAUNCHER_TARN", 18);
  int checks = 0, restores = 0;
  std::vector<LResult> answers;
  WindowHandle launcher = 0;
  launcher =
      platform::CreateWindow("VESK_LAUNCHER_TARN", "Tarn", [&](WindowHandle, uint32_t m, WParam, LParam) {
        if (m == check) {
          // Answers with a record, sent while the platform still waits for us.
          ++checks;
          WindowHandle peer = platform::FindWindow(nullptr, "vesk platform");
          CopyDataStruct copy{10025, static_cast<uint32_t>(reply.size()), reply.data()};
          answers.push_back(
              platform::SendMessage(peer, platform::WM_COPYDATA, launcher, reinterpret_cast<LParam>(&copy)));
          return LResult{77};
        }
        if (m == restore) ++restores;
        return LResult{m == restore ? 55 : 0};
      });
  ASSERT_NE(launcher, 0u);

  Process peer;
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
  EXPECT_EQ(lines[3], "sent CHECK_VERSION_MESSAGE_FOR_PLATFORM " + c + " 77");
  EXPECT_EQ(lines[4], "sent {4277FC4A-F042-48b8-9040-816558B54811} " + r + " 55");
  EXPECT_EQ(lines[5], "posted CHECK_VERSION_MESSAGE_FOR_PLATFORM " + c);
  EXPECT_EQ(lines[6], record);
  EXPECT_EQ(lines[7], "exit");
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(restores, 1);
  EXPECT_EQ(answers, (std::vector<LResult>{1, 1}));
  platform::DestroyWindow(launcher);
}

TEST_F(WindowProcesses, ClientWindowIsFoundAndAnswersSentPostedAndCopyData) {
  setenv("FAKE_CLIENT_RECORD", Record().c_str(), 1);
  setenv("FAKE_CLIENT_TITLE", "Client Title", 1);
  Process client;
  // Arguments reach the program as given: no shell expands or splits them.
  bool started =
      client.Start(BinPath("fake_client"), {"LauncherShellExecuteGame", "a b", "$HOME", "\"q\"", "*"});
  unsetenv("FAKE_CLIENT_RECORD");
  unsetenv("FAKE_CLIENT_TITLE");
  ASSERT_TRUE(started);
  WindowHandle h = 0;
  ASSERT_TRUE(platform::PumpMessagesUntil(
      [&] { return (h = platform::FindWindow("VESKCLIENTWND", nullptr)); }, 10000));
  EXPECT_EQ(platform::FindWindow(nullptr, "client TITLE"), h);
  EXPECT_EQ(platform::FindWindow("VESKCLIENTWND", "Client Title"), h);
  EXPECT_EQ(platform::FindWindow("VESKCLIENTWND", "Other"), 0u);
  EXPECT_TRUE(platform::IsWindow(h));

  EXPECT_EQ(platform::SendMessage(h, platform::WM_USER + 5, 10, 20), 31);
  EXPECT_TRUE(platform::PostMessage(h, platform::WM_USER + 6, 1, 2));
  const char name[] = "a.gz";
  CopyDataStruct copy{4026, sizeof name, name};
  EXPECT_EQ(platform::SendMessage(h, platform::WM_COPYDATA, 0, reinterpret_cast<LParam>(&copy)), 5);
  EXPECT_TRUE(platform::PostMessage(h, platform::WM_CLOSE, 0, 0));
  int code = -1;
  ASSERT_EQ(client.WaitForExit(10000, &code), Process::Wait::Exited);
  EXPECT_EQ(code, 0);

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
  EXPECT_EQ(code, 128 + 9);
  std::string base = platform::detail::WindowFileBase(VeskFolder(), h);
  struct stat st {};
  ASSERT_EQ(stat((base + ".win").c_str(), &st), 0);  // left behind by the killed process

  EXPECT_EQ(platform::FindWindow("VESKCLIENTWND", nullptr), 0u);
  EXPECT_NE(stat((base + ".win").c_str(), &st), 0);  // and cleared by the search
  EXPECT_NE(stat((base + ".sock").c_str(), &st), 0);
  EXPECT_FALSE(platform::IsWindow(h));
  LResult result = -1;
  EXPECT_FALSE(platform::SendMessageTimeout(h, platform::WM_USER, 0, 0, 10000, &result));
  EXPECT_EQ(result, 0);
}

TEST_F(WindowProcesses, AMessageFromAnotherUserNeverReachesTheWindow) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  int handled = 0;
  WindowHandle w =
      platform::CreateWindow("VESK_LAUNCHER_TARN", "t", [&](WindowHandle, uint32_t, WParam, LParam) {
        ++handled;
        return LResult{99};
      });
  ASSERT_NE(w, 0u);
  // Open the way to the socket, so that only the window layer's own check
  // of the peer stands between the other user and the window.
  std::string socketPath = platform::detail::WindowFileBase(VeskFolder(), w) + ".sock";
  ASSERT_EQ(chmod(runtime_.path().c_str(), 0711), 0);
  ASSERT_EQ(chmod(VeskFolder().c_str(), 0711), 0);
  ASSERT_EQ(chmod(socketPath.c_str(), 0666), 0);

  // 0: closed without an answer; 1: answered; 2: cannot connect; 3: setuid failed.
  auto sendAs = [&](uid_t uid) {
    platform::detail::WireRequest request;
    request.kind = platform::detail::kWireSend;
    request.window = w;
    request.message = platform::WM_USER + 9;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    pid_t pid = fork();
    if (pid == 0) {  // only system calls from here on
      if (uid != 0 && setuid(uid) != 0) _exit(3);
      int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(2);
      timeval tv{10, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      if (send(fd, &request, sizeof request, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof request)) _exit(0);
      platform::detail::WireReply reply;
      _exit(read(fd, &reply, sizeof reply) == static_cast<ssize_t>(sizeof reply) ? 1 : 0);
    }
    int status = 0;
    bool ended = platform::PumpMessagesUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 20000);
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(sendAs(65534), 0);
  EXPECT_EQ(handled, 0);
  // The same request from this user is answered: the refusal was the user's.
  EXPECT_EQ(sendAs(0), 1);
  EXPECT_EQ(handled, 1);
  platform::DestroyWindow(w);
}

// Requests as a broken or hostile peer of the same user might write them.
TEST_F(WindowProcesses, MalformedRequestsAreDroppedWithoutReachingTheWindow) {
  using platform::detail::WireRequest;
  int handled = 0;
  WindowHandle w = platform::CreateWindow("Target", "t", [&](WindowHandle, uint32_t, WParam, LParam) {
    ++handled;
    return LResult{99};
  });
  ASSERT_NE(w, 0u);
  std::string socketPath = platform::detail::WindowFileBase(VeskFolder(), w) + ".sock";
  auto request = [&](void (*edit)(WireRequest&), const std::string& extra) {
    WireRequest r;
    r.kind = platform::detail::kWireSend;
    r.window = w;
    r.message = platform::WM_USER;
    edit(r);
    return std::string(reinterpret_cast<const char*>(&r), sizeof r) + extra;
  };
  // Sends the bytes from a thread while this one serves the window; the
  // number of answer bytes that came back.
  auto exchange = [&](const std::string& bytes) {
    std::atomic<long> answered{-1};
    std::thread client([&] {
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
      timeval tv{10, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      long got = 0;
      if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
          send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
        char reply[64];
        ssize_t n;
        while ((n = recv(fd, reply, sizeof reply, 0)) > 0) got += n;
      }
      close(fd);
      answered = got;
    });
    platform::PumpMessagesUntil([&] { return answered >= 0; }, 20000);
    client.join();
    return answered.load();
  };
  struct Row {
    const char* name;
    std::string bytes;
  } rows[] = {
      {"copy-data message without bytes",
       request([](WireRequest& r) { r.message = platform::WM_COPYDATA; }, "")},
      {"bytes with another message", request([](WireRequest& r) { r.hasCopy = 1, r.copySize = 2; }, "ab")},
      {"wrong magic", request([](WireRequest& r) { r.magic = 1; }, "")},
      {"unknown kind", request([](WireRequest& r) { r.kind = 9; }, "")},
      {"posted copy-data", request(
                               [](WireRequest& r) {
                                 r.kind = platform::detail::kWirePost, r.message = platform::WM_COPYDATA,
                                 r.hasCopy = 1, r.copySize = 1;
                               },
                               "a")},
      {"more bytes than declared", request([](WireRequest&) {}, "xyz")},
      {"too large", request(
                        [](WireRequest& r) {
                          r.message = platform::WM_COPYDATA, r.hasCopy = 1,
                          r.copySize = platform::detail::kMaxCopyBytes + 1;
                        },
                        "")},
  };
  for (const Row& row : rows) EXPECT_EQ(exchange(row.bytes), 0) << row.name;
  EXPECT_EQ(handled, 0);
  // The same way, a well-formed request is answered.
  EXPECT_EQ(exchange(request([](WireRequest&) {}, "")),
            static_cast<long>(sizeof(platform::detail::WireReply)));
  EXPECT_EQ(handled, 1);
  platform::DestroyWindow(w);
}

}  // namespace
