// The launcher program run headless in a game folder of its own against a
// real nginx serving a tree made by publish-release, with the fake platform,
// the fake game client and either the real or the fake downloader program.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/app/platform_reports.h"
#include "platform/message_loop.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/window.h"
#include "tests/launcher/app/app_test_env.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace e2e {

using testing_support::ReadFile;
using testing_support::WriteFile;

// "Tarn 更新程序", the sample layout's caption.
inline const std::string kCaption = "Tarn \xB8\xFC\xD0\xC2\xB3\xCC\xD0\xF2";
inline constexpr char kInstalledVersion[] = "2026.12.01.1";

inline std::string Utf8(const char* gbk) { return platform::text::AnsiToUtf8(gbk); }

using app_test::UpdateCfg;

inline std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) out += {digits[b >> 4], digits[b & 15]};
  return out;
}

class LauncherE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running());
    for (const char* folder : {"/Game", "/Game/Bin", "/Game/Bin/LauncherCfg", "/Game/data", "/release"})
      mkdir((dir_.path() + folder).c_str(), 0755);
    Copy("launcher.exe", "launcher.exe");
    Copy("tally.dll", "tally.dll");
    Copy("fake_client", "Game.exe");
    ASSERT_EQ(std::system(("cp " + testing_support::SourceDir() +
                           "/sample/release/Bin/LauncherCfg/NewLauncherCfg.xml " + Bin() + "/LauncherCfg/")
                              .c_str()),
              0);
    InstallFirstVersion();
    WriteFile(Bin() + "/LauncherCfg/Vesknet.ini", "");
    Set("TALLY_OUTPUT", dir_ / "tally.txt");
    Set("FAKE_CLIENT_RECORD", dir_ / "client.txt");
    Set("FAKE_CLIENT_LIFETIME_MS", "2000");
    Set("FAKE_FETCHER_RECORD", dir_ / "fetcher.txt");
    Set("FAKE_FETCHER_SCRIPT", dir_ / "fetcher.script");
    mkdir((folders_ / "appdata/Vesknet").c_str(), 0755);
    WriteFile(folders_ / "appdata/Vesknet/Vesknet.db",
              "[VeskNet]\r\nWndClassName=VeskPlatformWnd\r\nWindowName=Vesk Platform\r\n");
  }

  void TearDown() override {
    for (platform::Process* peer : {&launcher_, &platform_}) {
      if (!peer->IsStarted()) continue;
      int code = 0;
      if (peer->WaitForExit(0, &code) == platform::Process::Wait::TimedOut) {
        peer->Kill();
        peer->WaitForExit(5000, &code);
      }
    }
    for (const std::string& name : set_) unsetenv(name.c_str());
  }

  // The installed client: version 1, with empty lists (so every published
  // file counts as changed).
  void InstallFirstVersion() {
    WriteFile(Bin() + "/LauncherCfg/NewUpdateCfg.xml", UpdateCfg(kInstalledVersion, 1, server_.Url("/")));
    WriteFile(Bin() + "/LauncherCfg/LauncherFileList.xml", "<Root></Root>");
    WriteFile(Bin() + "/LauncherCfg/ClientFileList.xml", "<Root></Root>");
  }

  void Set(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
    set_.push_back(name);
  }

  void Copy(const std::string& program, const std::string& as) {
    ASSERT_EQ(
        std::system(("cp " + app_test::BinDir() + "/" + program + " '" + Bin() + "/" + as + "'").c_str()), 0);
  }

  std::string Bin() const { return dir_ / "Game/Bin"; }

  // Publishes a release of client `version`, inner version `inner`, with a
  // loose file and a pack whose contents carry the version.
  void Publish(const std::string& version, int inner) {
    const std::string release = dir_ / "release";
    std::system(
        ("rm -rf '" + release + "' && mkdir -p '" + release + "/Bin/LauncherCfg' '" + release + "/data'")
            .c_str());
    WriteFile(release + "/Bin/LauncherCfg/NewUpdateCfg.xml", UpdateCfg(version, inner, server_.Url("/")));
    WriteFile(release + "/Bin/game.dll", "game library " + version + std::string(200000, 'g'));
    WriteFile(release + "/data/a.pak", "pack " + version + std::string(300000, 'p'));
    const std::string command = app_test::BinDir() + "/publish-release '" + release + "' '" +
                                server_.DocRoot() + "' --launcher Bin/LauncherCfg/Vesknet.ini >'" +
                                (dir_ / "publish.txt") + "' 2>&1";
    WriteFile(release + "/Bin/LauncherCfg/Vesknet.ini", "");
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(dir_ / "publish.txt");
  }

  // The platform peer, serving until the launcher's result or its lifetime.
  void StartPlatform() {
    ASSERT_TRUE(platform_.Start(app_test::BinDir() + "/fake_platform",
                                {"--record", dir_ / "platform.txt", "--class", "VeskPlatformWnd", "--title",
                                 "Vesk Platform", "--lifetime-ms", "60000", "serve"}));
    ASSERT_TRUE(platform::PumpMessagesUntil(
        [] { return platform::FindWindow("VeskPlatformWnd", "Vesk Platform") != 0; }, 10000));
  }

  void StartLauncher(const std::string& arguments) {
    ASSERT_TRUE(launcher_.Start("/bin/sh", {"-c", "cd '" + Bin() + "' && exec ./launcher.exe " + arguments +
                                                      " >/dev/null 2>'" + (dir_ / "stderr.txt") + "'"}));
  }

  // The launcher's exit code, or -1000 when it is still running after 60 s.
  int WaitLauncher() {
    int code = -1000;
    if (launcher_.WaitForExit(60000, &code) != platform::Process::Wait::Exited) return -1000;
    return code;
  }

  int Launch(const std::string& arguments) {
    StartLauncher(arguments);
    return WaitLauncher();
  }

  // Waits for a line in the launcher log (as UTF-8).
  bool WaitForLog(const std::string& utf8) {
    return platform::PumpMessagesUntil([&] { return Log().find(utf8) != std::string::npos; }, 30000);
  }

  // Closes a launcher window that stays open (as the player's close button).
  void CloseLauncherWindow() {
    platform::WindowHandle window = platform::FindWindow(kLauncherWindowClass, nullptr);
    ASSERT_NE(window, 0u);
    platform::PostMessage(window, platform::WM_CLOSE, 0, 0);
  }

  std::string Log() const { return platform::text::AnsiToUtf8(ReadFile(Bin() + "/log/launcher.l")); }
  std::string Stderr() const { return ReadFile(dir_ / "stderr.txt"); }
  std::string ClientRecord() const { return ReadFile(dir_ / "client.txt"); }
  std::string Tally() const { return ReadFile(dir_ / "tally.txt"); }
  bool GameStarted() const {
    return ClientRecord().find("arg LauncherShellExecuteGame") != std::string::npos;
  }

  // The copy-data records the platform received, "kind size hex" each.
  std::vector<std::string> PlatformRecords() const {
    std::vector<std::string> records;
    const std::string text = ReadFile(dir_ / "platform.txt");
    size_t pos = 0;
    while ((pos = text.find("copydata ", pos)) != std::string::npos) {
      const size_t end = text.find('\n', pos);
      records.push_back(text.substr(pos + 9, end - pos - 9));
      pos = end;
    }
    return records;
  }
  bool WaitPlatformRecords(size_t count) {
    return platform::PumpMessagesUntil([&] { return PlatformRecords().size() >= count; }, 10000);
  }

  static std::string Record(uintptr_t kind, const std::vector<uint8_t>& bytes) {
    return std::to_string(kind) + " " + std::to_string(bytes.size()) + " " + Hex(bytes);
  }

  app_test::IsolatedUserFolders folders_;
  testing_support::TempDir dir_;
  testing_support::NginxServer server_;
  platform::Process launcher_, platform_;
  std::vector<std::string> set_;
};

}  // namespace e2e
