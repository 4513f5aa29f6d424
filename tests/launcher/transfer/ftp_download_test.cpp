// The FTP client against a real vsftpd on loopback: anonymous and user
// logins, the url's own user, password and port, resume, refused logins and
// missing files, and a PASV reply that names another host.
#include "launcher/transfer/ftp_download.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "launcher/transfer/ftp_texts.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "tests/launcher/transfer/fetchurl_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vsftpd_server.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::VsftpdServer;
using testing_support::WriteFile;

// Builds content that is the same for a given seed, so every test can compare the downloaded file
// with the exact bytes it served. Each char keeps the low 8 bits of one generator output. Random
// content makes a wrong resume offset or a truncated file show up as a mismatch.
std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Counts overlapping matches, because each search restarts one character past the last hit: "aa"
// occurs 3 times in "aaaa". Tests use it on the server log to count how often a command was sent.
size_t CountOf(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Holds every text the client passes to the info sink. It is global because the sink is a plain
// function with no context argument, so each test clears it before use.
std::vector<std::string> g_info;
void RecordInfo(const char* text) { g_info.push_back(text); }

class FtpDownloadTest : public ::testing::Test {
 protected:
  // Entering the temporary folder makes relative local names such as "file.bin" land there. With
  // retries at 0, each failure shows on the first attempt. The fault tests show that SetRetry(1,
  // ...) yields two connections.
  FtpDownloadTest() {
    work_.Enter();
    ftp_.SetTimeout(5000);
    ftp_.SetRetry(0, 10);
  }
  // Wraps Download with the defaults used across these tests. The reported size is only written
  // when a pointer is given.
  int Fetch(const std::string& url, const char* local = "file.bin", uint32_t* size = nullptr) {
    return ftp_.Download(url.c_str(), local, size, 0);
  }

  // Members are built in this order and destroyed in reverse, so the client goes first and the FTP
  // server is torn down last.
  VsftpdServer vsftpd_;
  TempDir work_;
  FTP::CFtpDownLoad ftp_;
};

// Two downloads run through one client object. The log must hold a single "USER anonymous" line,
// so the second download has to reuse the session the first one opened.
TEST_F(FtpDownloadTest, DownloadsAnonymouslyAndReusesTheLogin) {
  std::string first = RandomBytes(300000, 1);
  std::string second = RandomBytes(1000, 2);
  vsftpd_.PutAnonymous("a/first.bin", first);
  vsftpd_.PutAnonymous("second.bin", second);
  // Empty user and password mean an anonymous login. The third argument supplies the port for any
  // url that names none.
  ftp_.SetLogin("", "", std::to_string(vsftpd_.port()).c_str());
  uint32_t size = 0;
  // The local name uses a backslash and a folder that does not exist yet. The file has to come out
  // at out/first.bin.
  ASSERT_EQ(Fetch(vsftpd_.Url("a/first.bin"), "out\\first.bin", &size), 0) << ftp_.GetLastError();
  EXPECT_EQ(size, first.size());
  EXPECT_EQ(ReadFile(work_ / "out/first.bin"), first);
  // This url carries no port, so it can only reach the server through the port given to SetLogin.
  ASSERT_EQ(Fetch("ftp://127.0.0.1/second.bin", "second.bin"), 0) << ftp_.GetLastError();
  EXPECT_EQ(ReadFile(work_ / "second.bin"), second);
  EXPECT_FALSE(platform::fs::Exists("second.bin.temp"));
  EXPECT_EQ(CountOf(vsftpd_.Log(), "\"USER anonymous\""), 1u) << vsftpd_.Log();
}

// The named account exists only when the helper could create it, so the test skips otherwise.
TEST_F(FtpDownloadTest, TakesUserPasswordAndPortFromTheUrl) {
  if (!vsftpd_.userReady()) GTEST_SKIP() << "needs root to make the local account";
  std::string bytes = RandomBytes(50000, 3);
  vsftpd_.PutUser("pkg/user.bin", bytes);
  // All three defaults are wrong on purpose: the download succeeds only if the user, password and
  // port are taken from the url.
  ftp_.SetLogin("nobody-here", "nothing", "21");  // the url overrides all three
  ASSERT_EQ(Fetch(vsftpd_.UserUrl("pkg/user.bin")), 0) << ftp_.GetLastError();
  EXPECT_EQ(ReadFile(work_ / "file.bin"), bytes);
  EXPECT_NE(vsftpd_.Log().find(std::string("\"USER ") + VsftpdServer::kUser + "\""), std::string::npos);
}

// Each row must fail with its own code and leave no file.bin. Retries are raised to 3, yet the log
// counts must still show one attempt for a refused login and one for a missing file.
TEST_F(FtpDownloadTest, RefusedLoginAndMissingFileAreNotRetried) {
  vsftpd_.PutAnonymous("there.bin", "x");
  struct Row {
    const char* name;
    std::string url;
    int code;
    std::string text;
    bool needsUser;
  } rows[] = {
      {"wrong password",
       std::string("ftp://") + VsftpdServer::kUser + ":wrong@127.0.0.1:" + std::to_string(vsftpd_.port()) +
           "/f",
       FTP::CFtpDownLoad::kLoginRefused, ftp_text::kLoginFailedShort, true},
      {"missing file", vsftpd_.Url("missing.bin"), FTP::CFtpDownLoad::kBadRemotePath, "", false},
      {"no path", "ftp://127.0.0.1", FTP::CFtpDownLoad::kBadRemotePath, "", false},
  };
  ftp_.SetRetry(3, 10);
  for (const Row& row : rows) {
    // The wrong-password row needs the local account, so it is skipped when that account is
    // missing. The other rows still run.
    if (row.needsUser && !vsftpd_.userReady()) continue;
    // The defaults are reset on every row, so the url is the only source of credentials and the
    // port always comes from the url.
    ftp_.SetLogin("", "", "21");
    EXPECT_EQ(Fetch(row.url), row.code) << row.name;
    if (!row.text.empty()) {
      EXPECT_EQ(ftp_.GetLastError(), row.text) << row.name;
    }
    EXPECT_FALSE(platform::fs::Exists("file.bin")) << row.name;
  }
  // One attempt each, despite three retries allowed.
  EXPECT_EQ(CountOf(vsftpd_.Log(), "\"RETR missing.bin\""), 1u);
  // One PASS line in the log, with three retries allowed, means the refused login was not tried
  // again.
  if (vsftpd_.userReady()) {
    EXPECT_EQ(CountOf(vsftpd_.Log(), "\"PASS <password>\""), 1u);
  }
}

// Calls SetServer and Login directly, with no download. A refused login must report kBadAccount,
// and no info text from either login may contain a password. The first text must show the masked
// "PassWord[******]" form.
TEST_F(FtpDownloadTest, LoginReportsWrongPasswordAndMasksIt) {
  if (!vsftpd_.userReady()) GTEST_SKIP() << "needs root to make the local account";
  g_info.clear();
  FTP::SetInfoSink(RecordInfo);
  // SetServer returns 0 even for a wrong password, because the refusal only shows when Login talks
  // to the server.
  EXPECT_EQ(ftp_.SetServer("127.0.0.1", vsftpd_.port(), VsftpdServer::kUser, "wrong-pw"), 0);
  EXPECT_EQ(ftp_.Login(), FTP::CFtpDownLoad::kLoginRefused);
  EXPECT_EQ(ftp_.GetLastError(), ftp_text::kBadAccount);
  EXPECT_EQ(ftp_.SetServer("127.0.0.1", vsftpd_.port(), VsftpdServer::kUser, VsftpdServer::kPassword), 0);
  EXPECT_EQ(ftp_.Login(), 0) << ftp_.GetLastError();
  // The sink is removed before the checks, so later tests never push into g_info.
  FTP::SetInfoSink(nullptr);
  ASSERT_FALSE(g_info.empty());
  for (const std::string& text : g_info) {
    EXPECT_EQ(text.find("wrong-pw"), std::string::npos) << text;
    EXPECT_EQ(text.find(VsftpdServer::kPassword), std::string::npos) << text;
  }
  EXPECT_NE(g_info.front().find("PassWord[******]"), std::string::npos) << g_info.front();
}

// The temporary file already holds the first 300000 of 1000000 bytes. The client must ask SIZE and
// then REST 300000, and the reported size is the whole file, not the rest.
TEST_F(FtpDownloadTest, ResumesTheTemporaryFileWithRest) {
  std::string bytes = RandomBytes(1000000, 4);
  vsftpd_.PutAnonymous("big.bin", bytes);
  WriteFile(work_ / "file.bin.temp", bytes.substr(0, 300000));
  uint32_t size = 0;
  ASSERT_EQ(Fetch(vsftpd_.Url("big.bin"), "file.bin", &size), 0) << ftp_.GetLastError();
  EXPECT_EQ(size, bytes.size());
  EXPECT_EQ(ReadFile(work_ / "file.bin"), bytes);
  EXPECT_NE(vsftpd_.Log().find("\"SIZE big.bin\""), std::string::npos) << vsftpd_.Log();
  EXPECT_NE(vsftpd_.Log().find("\"REST 300000\""), std::string::npos);
}

// The 9000 held bytes exceed the 5000-byte file, so the client must discard them and download from
// the start.
TEST_F(FtpDownloadTest, DropsATemporaryFileLongerThanTheFile) {
  std::string bytes = RandomBytes(5000, 7);
  vsftpd_.PutAnonymous("small.bin", bytes);
  WriteFile(work_ / "file.bin.temp", std::string(9000, 'x'));
  // SIZE shows the held bytes cannot belong to the file: no REST is sent.
  ASSERT_EQ(Fetch(vsftpd_.Url("small.bin")), 0) << ftp_.GetLastError();
  EXPECT_FALSE(platform::fs::Exists("file.bin.temp"));
  EXPECT_EQ(ReadFile(work_ / "file.bin"), bytes);
  EXPECT_EQ(vsftpd_.Log().find("REST"), std::string::npos) << vsftpd_.Log();
}

TEST_F(FtpDownloadTest, PassiveReplyNamingAnotherHostStillUsesTheServer) {
  VsftpdServer elsewhere("10.255.255.1");
  std::string bytes = RandomBytes(20000, 5);
  elsewhere.PutAnonymous("p.bin", bytes);
  ASSERT_EQ(Fetch(elsewhere.Url("p.bin")), 0) << ftp_.GetLastError();
  EXPECT_EQ(ReadFile(work_ / "file.bin"), bytes);
  EXPECT_NE(elsewhere.Log().find("227 Entering Passive Mode (10,255,255,1,"), std::string::npos);
}

// The front end killed half-way leaves its temporary file; the next run
// restarts the transfer where it stopped.
TEST(FtpResumeTest, FetchurlKilledHalfWayResumes) {
  // A local server separate from the fixture, because this test is not a TEST_F.
  VsftpdServer slow("", 150000);
  TempDir work;
  work.Enter();
  std::string bytes = RandomBytes(300000, 6);
  slow.PutAnonymous("big.bin", bytes);
  std::string fetchurl = transfer_test::FetchurlPath();
  std::string out = work / "killed.bin";
  std::string url = slow.Url("big.bin");
  // Kills the front end once at least 50000 bytes are held. The two asserts then require a real
  // partial file, neither empty nor complete.
  int64_t held = transfer_test::FetchurlKilledAfter(url, out, 50000);
  ASSERT_GE(held, 50000);
  ASSERT_LT(held, 300000);

  // The second run goes through the shell and must exit 0. Its REST must equal exactly the size
  // the killed run left, so every held byte was kept.
  std::string command = fetchurl + " --quiet " + url + " " + out + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadFile(out), bytes);
  EXPECT_NE(slow.Log().find("\"REST " + std::to_string(held) + "\""), std::string::npos) << slow.Log();
}

}  // namespace
