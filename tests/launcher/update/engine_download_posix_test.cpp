// The engine's single-file download from nginx: lower-cased URLs, FTP
// routing, and the failure texts.
#include <gtest/gtest.h>

#include <string>

#include "platform/fs.h"
#include "tests/launcher/update/engine_server_support.h"
#include "tests/launcher/update/engine_test_support.h"
#include "tests/support/nginx_server.h"

namespace {

using engine_test::EngineTest;
using engine_test::InstallClient;
using testing_support::NginxServer;
using testing_support::ReadFile;

class DownloadFileTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(server_.running());
    InstallClient("1", "http://t/", "http://n/");
    ASSERT_TRUE(Init());
  }
  NginxServer server_;
};

TEST_F(DownloadFileTest, TheUrlIsLowerCasedAndTheLocalNameKeepsItsCase) {
  server_.Put("dir/file.txt", "hello");
  const _tstringA url = server_.Url("/DIR/File.TXT");
  EXPECT_EQ(engine_->DownloadFile(url, "", "", "", "", true), 5u);
  // An empty local path: "PatchTemp" + the name after the last "/".
  EXPECT_EQ(ReadFile(dir_ / "LauncherCfg/PatchTemp/File.TXT"), "hello");
  const std::string log = engine_test::WaitForAccessLog(
      server_, [](const std::string& text) { return text.find("GET /dir/file.txt ") != std::string::npos; });
  EXPECT_NE(log.find("GET /dir/file.txt "), std::string::npos) << log;
}

TEST_F(DownloadFileTest, FailuresLogTwoLinesWithTheTableTexts) {
  struct Row {
    const char* name;
    const char* errorText;  // "DOWNLOADING_FIELS_ERROR_CODE"
    std::string fileLine;   // level 1
  } rows[] = {
      {"three conversions", "error %s -> %s code %d", ""},
      {"two conversions give an empty message", "error %s -> %s", ""},
      {"wrong kinds give an empty message", "error %d -> %s code %s", ""},
      {"a huge width gives an empty message", "error %s -> %2147483647s code %d", ""},
  };
  const std::string url = server_.Url("/missing.bin");
  const std::string masked = "http://u:***@127.0.0.1:" + std::to_string(server_.port()) + "/missing.bin";
  const std::string withPassword =
      "http://u:secret@127.0.0.1:" + std::to_string(server_.port()) + "/missing.bin";
  const std::string local = LauncherFolder() + "got.bin";
  rows[0].fileLine =
      "error " + masked + " -> " + local + " code " + std::to_string(CINetDownLoad::kTransferFailed) + "\r\n";
  rows[1].fileLine = "\r\n";
  rows[2].fileLine = "\r\n";
  rows[3].fileLine =
      std::string("format text refused, width or precision over 3 digits: ") + rows[3].errorText + "\r\n\r\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StringTable::Set("DOWNLOADING_FIELS_ERROR_CODE", row.errorText);
    texts_.clear();
    const size_t before = ModuleLog().size();
    EXPECT_EQ(engine_->DownloadFile(withPassword, "", "", "", local, true), 0u);
    EXPECT_EQ(ModuleLog().substr(before), row.fileLine);
    ASSERT_EQ(texts_.size(), 1u);
    EXPECT_EQ(texts_[0], "download failed: missing.bin");
  }
  // Without show progress only the file line is written.
  texts_.clear();
  EXPECT_EQ(engine_->DownloadFile(withPassword, "", "", "", local, false), 0u);
  EXPECT_TRUE(texts_.empty());
  EXPECT_EQ(ModuleLog().find("secret"), std::string::npos);
}

TEST_F(DownloadFileTest, AnFtpUrlInCapitalsGoesToTheFtpClient) {
  engine_->FtpDownloader().SetTimeout(2000);
  const int port = testing_support::FreeLoopbackPort();  // nothing listens there
  const std::string url = "FTP://U:Secret@127.0.0.1:" + std::to_string(port) + "/A.bin";
  EXPECT_EQ(engine_->DownloadFile(url, "", "", "", LauncherFolder() + "a.bin", true), 0u);
  ASSERT_GE(texts_.size(), 1u);
  EXPECT_EQ(texts_[0], "ftp download:ftp://u:***@127.0.0.1:" + std::to_string(port) + "/a.bin");
  for (const auto& t : texts_) EXPECT_EQ(t.find("secret"), std::string::npos) << t;
}

}  // namespace
