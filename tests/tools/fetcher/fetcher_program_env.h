// The downloader program as the launcher runs it: a real process started in
// a fresh launcher folder, found by its window title and ordered by message;
// a window of this process stands in for the launcher's and records every
// report. The tests supply the server.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/path.h"
#include "platform/process.h"
#include "tests/platform/window_test_env.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/fetcher/fetcher_test_env.h"

namespace fetcher_test {

inline constexpr char kLauncherTitle[] = "Tarn Launcher";
inline constexpr char kLogTime[] = "2016.5.3 9_7_0";

// A file on the server: its download name and the update file served.
struct ServedFile {
  std::string name;
  std::string content;
  std::string file;           // the update file
  std::string path() const {  // under PatchTemp, native separators
    std::string p = name[0] == '#' ? name.substr(1) : name;
    p = p.substr(0, p.size() - 3);
    for (char& c : p)
      if (c == '\\') c = '/';
    return "LauncherCfg/PatchTemp/" + p;
  }
  std::string urlPath() const {
    std::string p = name[0] == '#' ? name.substr(1) : name;
    for (char& c : p)
      if (c == '\\') c = '/';
    return "/xclient_unpack/" + p;
  }
};

inline ServedFile Served(const std::string& name, size_t size, uint32_t seed) {
  ServedFile f{name, Content(size, seed), {}};
  f.file = UpdateFile(f.content);
  return f;
}

// The statuses of the GET requests for `urlPath` in an nginx access log.
inline std::vector<std::string> Requests(const std::string& accessLog, const std::string& urlPath) {
  std::vector<std::string> statuses;
  const std::string needle = "\"GET " + urlPath + " ";
  for (size_t at = accessLog.find(needle); at != std::string::npos; at = accessLog.find(needle, at + 1)) {
    const size_t close = accessLog.find("\" ", at + 1);
    statuses.push_back(accessLog.substr(close + 2, 3));
  }
  return statuses;
}

class FetcherProgramTest : public ::testing::Test {
 protected:
  FetcherProgramTest() : launcher_(kLauncherTitle) {}

  void SetUp() override {
    ASSERT_NE(launcher_.handle(), 0u);
    work_.Enter();
    // The program lives in the launcher folder, as it is shipped.
    ASSERT_TRUE(platform::fs::CopyFile(platform::FromNativePath(window_test::BinPath("Fetcher.exe")),
                                       "Fetcher.exe", false));
    platform::fs::CreateDirs("LauncherCfg\\PatchTemp");
  }

  void TearDown() override {
    // A program a failed test left running is ended here, not left behind.
    int code = 0;
    if (process_.IsStarted() && process_.WaitForExit(0, &code) != platform::Process::Wait::Exited) {
      process_.Kill();
      process_.WaitForExit(5000, &code);
    }
  }

  void WriteList(const std::string& base, const std::vector<ServedFile>& files,
                 const std::map<std::string, std::string>& md5Overrides = {}) {
    std::vector<ListFile> entries;
    for (const ServedFile& f : files) {
      auto it = md5Overrides.find(f.name);
      entries.push_back(
          {f.name, it != md5Overrides.end() ? it->second : Md5Hex(f.content), f.content.size()});
    }
    testing_support::WriteFile("LauncherCfg/PatchTemp/TmpDownloadList.xml",
                               DownloadListXml(base, kLauncherTitle, kLogTime, entries));
  }

  // Starts the program as the launcher does and waits for its window.
  void StartProgram() {
    ASSERT_TRUE(process_.Start("Fetcher.exe", {}));
    ASSERT_TRUE(platform::PumpMessagesUntil(
        [&] { return (fetcher_ = platform::FindWindow(nullptr, "Fetcher.exe")) != 0; }, 10000));
  }

  void StartDownload() {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    EXPECT_EQ(platform::SendMessage(fetcher_, FM_START_DOWNLOAD, 0, 0), 1);
  }

  bool WaitForEnd(uint32_t timeoutMs = 30000) {
    return platform::PumpMessagesUntil([&] { return launcher_.Ended(); }, timeoutMs);
  }

  // The program's exit code once it has ended by itself; -1 when it did not.
  int WaitForExit() {
    int code = -1;
    if (!platform::PumpMessagesUntil(
            [&] { return process_.WaitForExit(0, &code) == platform::Process::Wait::Exited; }, 10000)) {
      process_.Kill();
      return -1;
    }
    return code;
  }

  window_test::RuntimeFolderScope runtime_;
  LauncherWindow launcher_;
  testing_support::TempDir work_;
  platform::Process process_;
  platform::WindowHandle fetcher_ = 0;
};

}  // namespace fetcher_test
