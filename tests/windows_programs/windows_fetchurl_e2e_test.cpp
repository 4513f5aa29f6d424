// The launcher's own HTTP and FTP clients as the Windows build runs them:
// fetchurl.exe under Wine against nginx and vsftpd here, through the Windows
// sockets, files and wide-character paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/nginx_server.h"
#include "tests/support/pack_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vsftpd_server.h"
#include "tests/support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

// With absolute_redirect off, a.bin's Location stays relative, and ../b/c.bin resolves to
// /x/b/c.bin. That file in turn redirects absolutely to big.bin on the same port, so the client
// follows two hops.
const std::string kRedirects =
    "location = /x/y/a.bin { absolute_redirect off; return 302 ../b/c.bin; }\n"
    "location = /x/b/c.bin { return 302 http://127.0.0.1:$server_port/big.bin; }\n";

class WindowsFetchurlTest : public ::testing::Test {
 protected:
  // 3 << 20 is 3,145,728 bytes. The same bytes are served over both HTTP and FTP, so every
  // download can be compared against big_.
  WindowsFetchurlTest() : nginx_(kRedirects), big_(pack_bytes::Noise(3 << 20, 7)) {
    nginx_.Put("big.bin", big_);
    ftp_.PutAnonymous("big.bin", big_);
  }

  // Runs fetchurl.exe in the test's folder; its exit code.
  int Fetch(const std::string& url, const std::string& output) {
    // The command runs inside dir_, so relative output names land there. Logs are appended to
    // fetchurl.txt, so Output() shows every run so far.
    const std::string command = "cd '" + dir_.path() + "' && wine '" + testing_support::WindowsBinDir() +
                                "/fetchurl.exe' --quiet '" + url + "' '" + output + "' >>fetchurl.txt 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Output() const { return ReadFile(dir_ / "fetchurl.txt"); }

  testing_support::TempDir dir_;
  testing_support::NginxServer nginx_;
  testing_support::VsftpdServer ftp_;
  const std::string big_;
};

TEST_F(WindowsFetchurlTest, FetchesWholeFilesOverHttpAndFtp) {
  struct Row {
    const char* name;
    std::string url;
    std::string output;
  };
  const Row rows[] = {
      {"http", nginx_.Url("/big.bin"), "http.bin"},
      {"http through two redirects", nginx_.Url("/x/y/a.bin"), "redirected.bin"},
      {"ftp", ftp_.Url("big.bin"), "ftp.bin"},
      // "下载.bin": outside the ANSI code page Wine runs with.
      {"a Chinese file name", nginx_.Url("/big.bin"), "\xE4\xB8\x8B\xE8\xBD\xBD.bin"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(Fetch(row.url, row.output), 0) << Output();
    EXPECT_TRUE(ReadFile(dir_ / row.output) == big_);
    // u8path reads the name as UTF-8, so the Chinese name is checked as the same file the program
    // wrote. No .temp file may remain after a finished download.
    EXPECT_FALSE(fs::exists(fs::u8path(dir_ / (row.output + ".temp"))));
  }
}

TEST_F(WindowsFetchurlTest, ResumesATemporaryFileWithTheRestOnly) {
  // half is 1,572,864 bytes, written as a partial .temp file for each protocol.
  const size_t half = big_.size() / 2;
  WriteFile(dir_ / "http.bin.temp", big_.substr(0, half));
  WriteFile(dir_ / "ftp.bin.temp", big_.substr(0, half));
  ASSERT_EQ(Fetch(nginx_.Url("/big.bin"), "http.bin"), 0) << Output();
  ASSERT_EQ(Fetch(ftp_.Url("big.bin"), "ftp.bin"), 0) << Output();
  EXPECT_TRUE(ReadFile(dir_ / "http.bin") == big_);
  EXPECT_TRUE(ReadFile(dir_ / "ftp.bin") == big_);
  // nginx answered with the part (206) and sent the second half only.
  EXPECT_NE(nginx_.AccessLog().find("\" 206 " + std::to_string(big_.size() - half) + " "), std::string::npos)
      << nginx_.AccessLog();
  // On FTP, resuming shows up as a REST command carrying the offset of the bytes already held.
  EXPECT_NE(ftp_.Log().find("REST " + std::to_string(half)), std::string::npos) << ftp_.Log();
}

TEST_F(WindowsFetchurlTest, MissingFileFailsAndWritesNothing) {
  EXPECT_NE(Fetch(nginx_.Url("/missing.bin"), "http.bin"), 0);
  EXPECT_NE(Fetch(ftp_.Url("missing.bin"), "ftp.bin"), 0);
  // A failed fetch must leave no output file under either name.
  EXPECT_FALSE(fs::exists(dir_ / "http.bin"));
  EXPECT_FALSE(fs::exists(dir_ / "ftp.bin"));
}

}  // namespace
