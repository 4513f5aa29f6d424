// The launcher self-update loop in the engine: a window that drives it as
// the main window does, and the published launcher files and lists.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "tests/launcher/update/engine_test_support.h"
#include "tests/launcher/update/signed_release_fixture.h"

namespace launcher_update_test {

using engine_test::EngineTest;
using signed_release::UpdateFileOf;
using testing_support::ReadFile;

inline constexpr char kPublished[] = "upda/xclient_unpack/";
// "安装文件失败:" (installing the file failed)
inline constexpr char kInstallFailedText[] = "\xB0\xB2\xD7\xB0\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC:";

inline std::string ListOf(const std::vector<std::string>& files) {
  std::string list = "<Root>";
  for (const std::string& file : files) list += "<File " + file + "/>";
  return list + "</Root>";
}

// The installed entry of InstallClient.
inline constexpr char kInstalledDll[] = "FileName=\"..\\bin\\a.dll\" MD5=\"m\" Size=\"1\"";

class LauncherLoopTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The window of the test drives the launcher loop as the main window does:
    // stages on threads, the comparison and the download's start on its own thread.
    platform::DestroyWindow(window_);
    window_ = platform::CreateWindow(
        "LauncherTestWnd", "Launcher test",
        [this](platform::WindowHandle, uint32_t m, platform::WParam w, platform::LParam l) {
          received_.push_back(m);
          arguments_.emplace_back(w, l);
          if (m == LM_VERIFY_LAUNCHER_FILES) engine_->CompareLauncherFileList();
          if (m == LM_DOWNLOAD_LAUNCHER_FILES) engine_->StartLauncherDownload();
          auto next = nextStage_.find(m);
          if (next != nextStage_.end()) engine_->StartStage(next->second);
          return platform::LResult{0};
        },
        false);
    ASSERT_NE(window_, 0u);
    nextStage_[LM_COMPARE_DONE] = &CUpdateModule::FetchLauncherListThread;
    nextStage_[LM_CHECK_LAUNCHER] = &CUpdateModule::FetchLauncherListThread;
    nextStage_[LM_INSTALL_LAUNCHER_FILES] = &CUpdateModule::InstallLauncherFilesThread;
  }

  std::string InstalledList() const { return ReadFile(dir_ / "LauncherCfg/LauncherFileList.xml"); }
  bool TextShown(const std::string& text) const {
    for (const std::string& shown : texts_)
      if (shown == text) return true;
    return false;
  }
};

}  // namespace launcher_update_test
