#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/file_association.h"
#include "platform/path.h"
#include "tests/platform/window_test_env.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

// "Tarn离线更新包关联" (offline update package association) in GBK and UTF-8.
const std::string kDescriptionGbk = "Tarn\xc0\xeb\xcf\xdf\xb8\xfc\xd0\xc2\xb0\xfc\xb9\xd8\xc1\xaa";
const std::string kDescriptionUtf8 =
    "Tarn\xe7\xa6\xbb\xe7\xba\xbf\xe6\x9b\xb4\xe6\x96\xb0\xe5\x8c\x85\xe5\x85\xb3\xe8\x81\x94";

// The XDG folders point into a fresh folder per test.
class FileAssociationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      const char* v = std::getenv(name);
      saved_.emplace_back(name, v ? v : "");
    }
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
  }

  testing_support::TempDir dir_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(FileAssociationTest, WritesTheTypeTheEntryAndTheDefaultKeepingOtherDefaults) {
  std::string program = dir_ / "My Games/$x/launcher.exe";
  WriteFile(program, "#!/bin/sh\n");
  const std::string list = dir_ / "config/mimeapps.list";
  WriteFile(
      list,
      "[Default Applications]\ntext/plain=gedit.desktop\n\n[Added Associations]\nimage/png=eog.desktop\n");

  platform::FileAssociation a{".xpack", "QUORL_PATCH_FILE", kDescriptionGbk,
                              platform::FromNativePath(program), platform::FromNativePath(program)};
  ASSERT_TRUE(platform::RegisterFileAssociation(a));

  std::string xml = ReadFile(dir_ / "data/mime/packages/vesk-quorl-patch-file.xml");
  EXPECT_NE(xml.find("<mime-type type=\"application/x-quorl-patch-file\">"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<glob pattern=\"*.xpack\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<comment>" + kDescriptionUtf8 + "</comment>"), std::string::npos) << xml;

  std::string desktop = ReadFile(dir_ / "data/applications/vesk-quorl-patch-file.desktop");
  auto lines = window_test::ReadLines(dir_ / "data/applications/vesk-quorl-patch-file.desktop");
  // The path is quoted, "$" escaped for the Exec rules and that backslash
  // escaped again for the key file.
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "Exec=\"" + dir_.path() + "/My Games/\\\\$x/launcher.exe\" %f"),
      lines.end())
      << desktop;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "MimeType=application/x-quorl-patch-file;"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Name=" + kDescriptionUtf8), lines.end());

  const std::string expectedList =
      "[Default Applications]\ntext/plain=gedit.desktop\n"
      "application/x-quorl-patch-file=vesk-quorl-patch-file.desktop\n\n"
      "[Added Associations]\nimage/png=eog.desktop\n";
  EXPECT_EQ(ReadFile(list), expectedList);
  // Every start registers again; nothing piles up.
  ASSERT_TRUE(platform::RegisterFileAssociation(a));
  EXPECT_EQ(ReadFile(list), expectedList);

  if (access("/usr/bin/update-mime-database", X_OK) == 0) {
    // The user's MIME database now maps the extension to the type.
    EXPECT_NE(ReadFile(dir_ / "data/mime/globs2").find("application/x-quorl-patch-file:*.xpack"),
              std::string::npos);
  }
}

TEST_F(FileAssociationTest, AFreshUserGetsAListWithTheDefault) {
  platform::FileAssociation a{".pkg2", "Other_Type", "d", "\\opt\\launcher.exe", ""};
  ASSERT_TRUE(platform::RegisterFileAssociation(a));
  EXPECT_EQ(ReadFile(dir_ / "config/mimeapps.list"),
            "[Default Applications]\napplication/x-other-type=vesk-other-type.desktop\n");
  EXPECT_EQ(ReadFile(dir_ / "data/applications/vesk-other-type.desktop").find("Icon="), std::string::npos);
}

}  // namespace
