// What the POSIX emulation of windows between processes adds: files in the
// runtime folder that a killed process leaves and a search clears, and the
// checks on the requests that reach a window's socket.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/message_loop.h"
#include "platform/posix/window_internal.h"
#include "platform/process.h"
#include "platform/window.h"
#include "tests/platform/window_test_env.h"

namespace {

using platform::LParam;
using platform::LResult;
using platform::Process;
using platform::WindowHandle;
using platform::WParam;
using window_test::BinPath;

// Runs each test under a scoped runtime folder; windows keep their files in its vesk-launcher
// subfolder.
class WindowProcessesPosix : public ::testing::Test {
 protected:
  std::string VeskFolder() const { return runtime_.path() + "/vesk-launcher"; }

  window_test::RuntimeFolderScope runtime_;
};

TEST_F(WindowProcessesPosix, TheFilesOfAKilledProcessAreClearedByASearch) {
  Process client;
  ASSERT_TRUE(client.Start(BinPath("fake_client"), {}));
  WindowHandle h = 0;
  ASSERT_TRUE(platform::PumpMessagesUntil(
      [&] { return (h = platform::FindWindow("VESKCLIENTWND", nullptr)); }, 10000));
  ASSERT_TRUE(client.Kill());
  int code = -1;
  ASSERT_EQ(client.WaitForExit(10000, &code), Process::Wait::Exited);
  // 128 + 9 is how the exit code reports a death by SIGKILL.
  EXPECT_EQ(code, 128 + 9);
  // WindowFileBase gives the path stem for a window's files. The .win file is still there because
  // the killed process had no chance to remove it.
  std::string base = platform::detail::WindowFileBase(VeskFolder(), h);
  struct stat st {};
  ASSERT_EQ(stat((base + ".win").c_str(), &st), 0);  // left behind by the killed process

  // Finding no live window for the class makes the search delete the dead window's .win and .sock
  // files.
  EXPECT_EQ(platform::FindWindow("VESKCLIENTWND", nullptr), 0u);
  EXPECT_NE(stat((base + ".win").c_str(), &st), 0);  // and cleared by the search
  EXPECT_NE(stat((base + ".sock").c_str(), &st), 0);
}

TEST_F(WindowProcessesPosix, ASendToAnotherProcessIsHandledAfterThePostBeforeIt) {
  testing_support::TempDir work;
  std::string record = work / "record.txt";
  window_test::SetEnv("FAKE_CLIENT_RECORD", record.c_str());
  Process client;
  bool started = client.Start(BinPath("fake_client"), {});
  window_test::SetEnv("FAKE_CLIENT_RECORD", nullptr);
  ASSERT_TRUE(started);
  WindowHandle h = 0;
  ASSERT_TRUE(platform::PumpMessagesUntil(
      [&] { return (h = platform::FindWindow("VESKCLIENTWND", nullptr)); }, 10000));
  // WM_USER + 6, which is 1030 in the record, is posted before the send below. The record shows it
  // handled first.
  EXPECT_TRUE(platform::PostMessage(h, platform::WM_USER + 6, 1, 2));
  const char name[] = "a.gz";
  // sizeof name is 5 including the NUL, so the record shows five bytes in hex and the send returns
  // 5.
  platform::CopyDataStruct copy{4026, sizeof name, name};
  EXPECT_EQ(platform::SendMessage(h, platform::WM_COPYDATA, 0, reinterpret_cast<LParam>(&copy)), 5);
  EXPECT_TRUE(platform::PostMessage(h, platform::WM_CLOSE, 0, 0));
  int code = -1;
  ASSERT_EQ(client.WaitForExit(10000, &code), Process::Wait::Exited);
  std::vector<std::string> expected = {"ready " + std::to_string(h), "message 1030 1 2",
                                       "copydata 4026 612e677a00", "message 16 0 0", "exit 0"};
  EXPECT_EQ(window_test::ReadLines(record), expected);
}

TEST_F(WindowProcessesPosix, AMessageFromAnotherUserNeverReachesTheWindow) {
  // Only root can setuid to another user, so other users skip this test.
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
  // Mode 0711 lets any user pass through both folders and 0666 lets anyone connect. Without these,
  // file permissions alone would refuse the other user.
  ASSERT_EQ(chmod(runtime_.path().c_str(), 0711), 0);
  ASSERT_EQ(chmod(VeskFolder().c_str(), 0711), 0);
  ASSERT_EQ(chmod(socketPath.c_str(), 0666), 0);

  // 0: closed without an answer; 1: answered; 2: cannot connect; 3: setuid failed.
  auto sendAs = [&](uid_t uid) {
    // The request is built before fork so that the child has only system calls left to make.
    platform::detail::WireRequest request;
    request.kind = platform::detail::kWireSend;
    request.window = w;
    request.message = platform::WM_USER + 9;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // strncpy copies at most one byte less than sun_path, and addr was zero-initialised, so the
    // path stays terminated even if it is cut short.
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    pid_t pid = fork();
    if (pid == 0) {  // only system calls from here on
      // A uid of 0 keeps the child as root, the same user as the window's owner.
      if (uid != 0 && setuid(uid) != 0) _exit(3);
      int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(2);
      // The 10-second receive timeout keeps the child from hanging if the connection stays open
      // with no answer.
      timeval tv{10, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      if (send(fd, &request, sizeof request, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof request)) _exit(0);
      platform::detail::WireReply reply;
      // Exits 1 only when a whole WireReply was read. A closed or timed-out connection gives 0.
      _exit(read(fd, &reply, sizeof reply) == static_cast<ssize_t>(sizeof reply) ? 1 : 0);
    }
    int status = 0;
    // The parent pumps messages so the window can serve the child's request; WNOHANG makes each
    // check return at once.
    bool ended = platform::PumpMessagesUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 20000);
    if (!ended) {
      // If the child has not ended after 20000 ms, it is killed and reaped and the result is -1.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // 65534 is a uid other than root. Its request is closed without an answer and the handler never
  // runs.
  EXPECT_EQ(sendAs(65534), 0);
  EXPECT_EQ(handled, 0);
  // The same request from this user is answered: the refusal was the user's.
  EXPECT_EQ(sendAs(0), 1);
  EXPECT_EQ(handled, 1);
  platform::DestroyWindow(w);
}

// Requests as a broken or hostile peer of the same user might write them.
TEST_F(WindowProcessesPosix, MalformedRequestsAreDroppedWithoutReachingTheWindow) {
  using platform::detail::WireRequest;
  int handled = 0;
  WindowHandle w = platform::CreateWindow("Target", "t", [&](WindowHandle, uint32_t, WParam, LParam) {
    ++handled;
    return LResult{99};
  });
  ASSERT_NE(w, 0u);
  std::string socketPath = platform::detail::WindowFileBase(VeskFolder(), w) + ".sock";
  // Builds a well-formed send of WM_USER to w, lets edit change fields, and appends extra raw
  // bytes after the struct.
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
    // Stays -1 until the client thread stores its byte count, so a count of 0 still ends the wait.
    std::atomic<long> answered{-1};
    std::thread client([&] {
      // SOCK_CLOEXEC keeps this descriptor out of any process started while the test runs.
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
      timeval tv{10, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      long got = 0;
      if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
          send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
        // Adds up every answer byte until the peer closes or the 10-second timeout ends recv.
        char reply[64];
        ssize_t n;
        while ((n = recv(fd, reply, sizeof reply, 0)) > 0) got += n;
      }
      close(fd);
      answered = got;
    });
    // This thread serves the window while the client thread talks to its socket.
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
                                 // A post may not carry copy data, even though the declared size
                                 // matches the one byte appended.
                                 r.kind = platform::detail::kWirePost, r.message = platform::WM_COPYDATA,
                                 r.hasCopy = 1, r.copySize = 1;
                               },
                               "a")},
      {"more bytes than declared", request([](WireRequest&) {}, "xyz")},
      {"too large", request(
                        [](WireRequest& r) {
                          // One byte over kMaxCopyBytes is refused from the header alone, with no
                          // payload sent.
                          r.message = platform::WM_COPYDATA, r.hasCopy = 1,
                          r.copySize = platform::detail::kMaxCopyBytes + 1;
                        },
                        "")},
  };
  // Each malformed request gets zero answer bytes and never reaches the handler.
  for (const Row& row : rows) EXPECT_EQ(exchange(row.bytes), 0) << row.name;
  EXPECT_EQ(handled, 0);
  // The same way, a well-formed request is answered.
  EXPECT_EQ(exchange(request([](WireRequest&) {}, "")),
            static_cast<long>(sizeof(platform::detail::WireReply)));
  // Only the well-formed request reached the handler, and it got a whole WireReply back.
  EXPECT_EQ(handled, 1);
  platform::DestroyWindow(w);
}

}  // namespace
