// The installer in a fresh client folder, with the texts it reports and the
// message boxes it would show collected.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/archive/package_installer.h"
#include "platform/text.h"
#include "tests/support/pack_bytes.h"
#include "tests/support/temp_dir.h"

namespace installer_test {

using testing_support::WriteFile;

constexpr uint32_t kDataStart = 0xA00000;
constexpr uint32_t kLimit = 0x60000000;

// The installer's texts are GBK; the test spells them in UTF-8 on its own.
inline std::string G(const char* utf8) { return platform::text::Utf8ToAnsi(utf8); }

inline bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

inline std::vector<std::string> FilesStartingWith(const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    std::string name = e.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
  }
  return names;
}

class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Enter();
    std::filesystem::create_directories("LauncherCfg/PatchTemp");
    WriteFile("Data.vsk", "");
    Prepare(installer_);
  }

  void Prepare(CPackageInstaller& installer) {
    installer.SetBaseFolder("LauncherCfg\\PatchTemp\\");
    installer.SetMessageCallback([this](const std::string& text) { messages_.push_back(text); });
    installer.SetMessageBoxCallback([this](const std::string& text, const std::string& caption) {
      boxes_.push_back(caption + "|" + text);
    });
  }

  // An update file as the downloader leaves it, under the native path below
  // the base folder.
  void PutUpdate(const std::string& path, const std::string& content, int64_t stated = -1) {
    WriteFile("LauncherCfg/PatchTemp/" + path, pack_bytes::UpdateFileBytes(content, stated));
  }

  testing_support::TempDir dir_;
  CPackageInstaller installer_;
  std::vector<std::string> messages_;
  std::vector<std::string> boxes_;
};

}  // namespace installer_test
