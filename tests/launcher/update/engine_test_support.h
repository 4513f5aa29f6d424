// The engine tests: a launcher folder of their own, an engine of their own
// (the process-wide one while the test runs), a headless window that records
// the engine's messages and starts the next stage as the main window does,
// and the usage reports written by the test "tally.dll". The nginx helpers
// are in engine_server_support.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "launcher/update/launcher_messages.h"
#include "launcher/update/string_table.h"
#include "launcher/update/update_module.h"
#include "platform/message_loop.h"
#include "platform/path.h"
#include "platform/window.h"
#include "tests/support/env_var.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace engine_test {

inline std::string BinPath(const std::string& program) { return testing_support::BuiltProgram(program); }

// An installed client: its lists and "NewUpdateCfg.xml" with the servers.
inline void InstallClient(const std::string& innerVersion, const std::string& telecomUrl,
                          const std::string& netcomUrl) {
  using testing_support::WriteFile;
  WriteFile("LauncherCfg/LauncherFileList.xml",
            "<Root><File FileName=\"..\\bin\\a.dll\" MD5=\"m\" Size=\"1\"/></Root>");
  WriteFile("LauncherCfg/ClientFileList.xml",
            "<Root><File FileName=\"..\\data\\same.pak\" MD5=\"s\" Size=\"3\"/>"
            "<File FileName=\"..\\data\\old.pak\" MD5=\"o\" Size=\"4\"/></Root>");
  const std::string servers = "<Netcom><UpdateInfoURL>" + netcomUrl +
                              "</UpdateInfoURL></Netcom><Telecom><UpdateInfoURL>" + telecomUrl +
                              "</UpdateInfoURL></Telecom>";
  const std::string inner = innerVersion.empty() ? "" : "<InnerVersion>" + innerVersion + "</InnerVersion>";
  WriteFile("LauncherCfg/NewUpdateCfg.xml", "<Root><Version><ClientVersion>2016.05.03</ClientVersion>" +
                                                inner + "</Version><InternetUpdate>" + servers +
                                                "</InternetUpdate><RDTest>" + servers + "</RDTest></Root>");
}

// A published configuration of inner version `inner`.
inline std::string PublishedCfg(int inner) {
  return "<Root><Version><ClientVersion>2016.06.01</ClientVersion><InnerVersion>" + std::to_string(inner) +
         "</InnerVersion></Version><InternetUpdate><Netcom><UpdateInfoURL>x</UpdateInfoURL></Netcom>"
         "<Telecom><UpdateInfoURL>x</UpdateInfoURL></Telecom></InternetUpdate></Root>";
}

// Report codes in the order "tally.dll" received them.
inline std::vector<int> ReportCodes(const std::string& tallyPath) {
  std::vector<int> codes;
  const std::string text = testing_support::ReadFile(tallyPath);
  size_t pos = 0;
  while ((pos = text.find("~0~", pos)) != std::string::npos) {
    codes.push_back(std::atoi(text.c_str() + pos + 3));
    pos = text.find('\n', pos);
    if (pos == std::string::npos) break;
  }
  return codes;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtimeVar_ = std::make_unique<testing_support::ScopedEnvVar>("XDG_RUNTIME_DIR", runtime_.path());
    dir_.Enter();
    tallyVar_ = std::make_unique<testing_support::ScopedEnvVar>("TALLY_OUTPUT", dir_ / "tally.txt");
    StringTable::Load({{"AUTO_PATCH", "AutoPatch"},
                       {"GET_ALL_UPDATEINFO", "LineCheck"},
                       {"MANUAL_PATCH", "Manual"},
                       {"DOWNLOADED_ERROR", "download failed: %s"},
                       {"CREATE_ERROR", "cannot create: %s"},
                       {"DOWNLOADING_FIELS_ERROR_CODE", "error %s -> %s code %d"}});
    window_ = platform::CreateWindow(
        "EngineTestWnd", "Engine test",
        [this](platform::WindowHandle, uint32_t m, platform::WParam w, platform::LParam l) {
          received_.push_back(m);
          arguments_.emplace_back(w, l);
          auto next = nextStage_.find(m);
          if (next != nextStage_.end()) engine_->StartStage(next->second);
          return platform::LResult{0};
        },
        false);
    ASSERT_NE(window_, 0u);
    engine_ = std::make_unique<CUpdateModule>();
  }

  void TearDown() override {
    // No stage thread may outlive the test's engine.
    EXPECT_TRUE(platform::PumpMessagesUntil([this] { return engine_->LiveStageThreads() == 0; }, 20000));
    engine_.reset();
    platform::DestroyWindow(window_);
    StringTable::Load({});
    tallyVar_.reset();
    runtimeVar_.reset();
  }

  // Engines are stacked: the old one goes before the new one takes over.
  void NewEngine() {
    engine_.reset();
    engine_ = std::make_unique<CUpdateModule>();
  }

  std::string LauncherFolder() const { return platform::FromNativePath(dir_.path()) + "\\"; }

  bool Init() {
    UpdateInitParams params;
    params.window = window_;
    params.infoOutput = [this](const char* text) { texts_.push_back(text); };
    params.singleProgress = [](float) {};
    params.totalProgress = [](float) {};
    params.windowText = "Launcher Window";
    params.modulePath = LauncherFolder() + "launcher.exe";
    return engine_->InitModule(params);
  }

  bool Received(uint32_t message) const {
    for (uint32_t m : received_)
      if (m == message) return true;
    return false;
  }

  // Handles messages until `message` arrived and every stage thread ended.
  bool RunUntil(uint32_t message, uint32_t timeoutMs = 20000) {
    return platform::PumpMessagesUntil([&] { return Received(message) && engine_->LiveStageThreads() == 0; },
                                       timeoutMs);
  }

  // The module log of this run, as written so far.
  std::string ModuleLog() const {
    return testing_support::ReadFile(dir_ / ("LauncherCfg/PatchTemp/" + engine_->GetModuleLogName()));
  }
  // The module log of this run after it was closed: a run that fails before
  // its kickoff has handed over leaves it as an error log ("*.err"), the
  // newest one then.
  std::string ClosedModuleLog() const {
    const std::string log = ModuleLog();
    if (!log.empty()) return log;
    std::filesystem::path newest;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::u8path(dir_ / "LauncherCfg/PatchTemp"), error)) {
      if (entry.path().extension() != ".err") continue;
      if (newest.empty() || entry.last_write_time() > std::filesystem::last_write_time(newest))
        newest = entry.path();
    }
    return newest.empty() ? std::string() : testing_support::ReadFile(newest.u8string());
  }

  testing_support::TempDir runtime_;
  std::unique_ptr<testing_support::ScopedEnvVar> runtimeVar_;
  std::unique_ptr<testing_support::ScopedEnvVar> tallyVar_;
  testing_support::TempDir dir_;
  platform::WindowHandle window_ = 0;
  std::unique_ptr<CUpdateModule> engine_;
  std::vector<uint32_t> received_;
  std::vector<std::pair<platform::WParam, platform::LParam>> arguments_;  // of each received message
  std::vector<std::string> texts_;
  // The stage the window starts when a message arrives, as the main window does.
  std::map<uint32_t, CUpdateModule::StageFunction> nextStage_{
      {LM_FETCH_UPDATE_INFO, &CUpdateModule::ProbeUpdateCfgThread}};
};

}  // namespace engine_test
