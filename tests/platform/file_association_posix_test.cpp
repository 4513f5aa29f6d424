#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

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

// What a file is on disk: a rewrite through a new file shows as another
// inode, one in place as another modification time.
struct FileState {
  bool exists = false;
  ino_t inode = 0;
  timespec modified{};
  bool operator==(const FileState& o) const {
    return exists == o.exists && inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

FileState StateOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  return {true, st.st_ino, st.st_mtim};
}

// A start registers again. Only what differs from the wanted bytes is
// written, and the MIME cache is rebuilt only for a changed type or a
// missing cache, so that a start with nothing to change writes nothing.
TEST_F(FileAssociationTest, RegisteringAgainWritesOnlyWhatDiffers) {
  const bool hasTool = access("/usr/bin/update-mime-database", X_OK) == 0;
  const std::string kType = "data/mime/packages/vesk-quorl-patch-file.xml";
  const std::string kEntry = "data/applications/vesk-quorl-patch-file.desktop";
  const std::string kList = "config/mimeapps.list";
  const std::string kCache = "data/mime/mime.cache";
  struct Row {
    const char* name;
    std::string altered;  // cut short (the cache: removed) before registering again
    bool cacheRebuilt;
  };
  const Row rows[] = {
      {"nothing", "", false}, {"type", kType, true},   {"entry", kEntry, false},
      {"list", kList, false}, {"cache", kCache, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string home = dir_ / row.name;
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    platform::FileAssociation a{".xpack", "QUORL_PATCH_FILE", kDescriptionGbk, "\\opt\\launcher.exe", ""};
    ASSERT_TRUE(platform::RegisterFileAssociation(a));

    std::map<std::string, std::string> wanted;
    for (const std::string& f : {kType, kEntry, kList}) wanted[f] = ReadFile(home + "/" + f);
    if (row.altered == kCache) {
      ASSERT_EQ(unlink((home + "/" + kCache).c_str()) == 0, hasTool);
    } else if (!row.altered.empty()) {
      const std::string& bytes = wanted[row.altered];
      WriteFile(home + "/" + row.altered, bytes.substr(0, bytes.size() - 2));
    }
    std::map<std::string, FileState> before;
    for (const std::string& f : {kType, kEntry, kList, kCache}) before[f] = StateOf(home + "/" + f);

    ASSERT_TRUE(platform::RegisterFileAssociation(a));
    for (const std::string& f : {kType, kEntry, kList}) {
      EXPECT_EQ(ReadFile(home + "/" + f), wanted[f]) << f;
      EXPECT_EQ(StateOf(home + "/" + f) == before[f], f != row.altered) << f;
    }
    if (hasTool) {
      EXPECT_EQ(StateOf(home + "/" + kCache) == before[kCache], !row.cacheRebuilt);
    }
  }
}

}  // namespace
