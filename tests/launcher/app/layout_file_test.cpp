/*
 * Tests ReadLayout, which loads the launcher's layout XML from a relative path into a Layout's
 * values and parsed document, and SaveNetType, which writes the network type back to that file.
 * Each test writes the file into a temporary folder made the current directory and then checks the
 * values read. Reading also fills the shared StringTable, so the fixture empties it first. The
 * failure cases show that an error names the file, and that a document lacking lineSelectDlg or
 * stringtable under root is rejected.
 */
#include "launcher/app/layout_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "launcher/update/string_table.h"
#include "tests/launcher/app/app_test_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Picture paths in the file are relative, and the tests expect this folder to be joined to them
// with no separator added, as in kFolder + "f.png", so the trailing backslash is needed.
constexpr char kFolder[] = "D:\\Games\\Tarn\\Bin\\";
// The file is written with forward slashes under the temporary folder, so the tests rely on this
// backslash path being resolved against the current directory.
constexpr char kPath[] = "LauncherCfg\\NewLauncherCfg.xml";

class LayoutFileTest : public ::testing::Test {
 protected:
  // The LauncherCfg folder must exist before WriteFile can create the file in it. Emptying
  // StringTable keeps texts from an earlier test from passing a check.
  void SetUp() override {
    dir_.Enter();
    mkdir((dir_ / "LauncherCfg").c_str(), 0755);
    StringTable::Load({});
  }

  // A document with the two required parts around `body`.
  static std::string Document(const std::string& body) {
    // Wraps body so that reading succeeds, because FailuresNameTheFile shows a root without
    // lineSelectDlg or stringtable fails.
    return "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<root>\n" + body +
           "<lineSelectDlg/>\n<stringtable><string code=\"A\" text=\"a\"/></stringtable>\n</root>\n";
  }

  // A failed read is recorded but does not stop the test, so the caller still gets the Layout's
  // default values.
  LayoutValues Read(const std::string& xml) {
    WriteFile(dir_ / "LauncherCfg/NewLauncherCfg.xml", xml);
    Layout layout;
    PatchException error;
    EXPECT_TRUE(ReadLayout(kPath, kFolder, layout, error)) << error.GetMessage();
    return layout.values;
  }

  TempDir dir_;
};

TEST_F(LayoutFileTest, ShippedSampleGivesTheWindowItsValues) {
  const std::string sample =
      ReadFile(testing_support::SourceDir() + "/sample/release/Bin/LauncherCfg/NewLauncherCfg.xml");
  LayoutValues v = Read(sample);
  EXPECT_EQ(v.caption, "Tarn \xB8\xFC\xD0\xC2\xB3\xCC\xD0\xF2");  // "更新程序" in GBK
  EXPECT_EQ(v.gameId, 82);
  EXPECT_EQ(v.backgroundPath, std::string(kFolder) + "LauncherCfg\\Skin\\bg.png");
  EXPECT_EQ(v.lobby.rect.c, 1256);
  EXPECT_EQ(v.textAreas[kDownloadSpeedFont].x, 420);
  EXPECT_EQ(v.textAreas[kInformationFont].y, 680);
  EXPECT_EQ(v.progressX, 100);
  EXPECT_EQ(v.progressY, 662);
  EXPECT_EQ(v.browserUrl, "http://127.0.0.1:28080/news/");  // the demo's news page
  EXPECT_EQ(v.browserRect.c, 748);
  std::vector<int> indices;
  for (const auto& entry : v.buttons) indices.push_back(entry.first);
  // Sorted by index; the sample skips 0 and 6 to 8, so tests must look buttons up by index, not by
  // position.
  EXPECT_EQ(indices, (std::vector<int>{1, 2, 3, 4, 5, 9, 10, 11, 12}));
  EXPECT_EQ(v.buttons[4].url, "http://127.0.0.1:28080/forum/");
  EXPECT_EQ(v.buttons[1].left, 1228);
  EXPECT_EQ(v.buttons[1].top, 18);
  // An alpha byte of FF is put above the three colour bytes; a button with no colour keeps 0.
  EXPECT_EQ(v.buttons[3].labelColor, 0xFFFAFCFCu);
  EXPECT_EQ(v.buttons[10].labelColor, 0u);
  EXPECT_FALSE(v.buttons[10].confirmText.empty());
  ASSERT_EQ(v.lobbyButtons.size(), 2u);
  EXPECT_EQ(v.lobbyButtons[1].frameCount, 3);
  EXPECT_EQ(v.gameProgramPath, "..\\Bin\\Game.exe");
  EXPECT_EQ(v.activityUrls[0], "http://127.0.0.1:28080/lobby/activity0.jpg");
  EXPECT_EQ(v.fullPackageUrl, "");
  EXPECT_NE(StringTable::Text("CONNECT_NETWORK_ERROR"), StringTable::kMissing);
}

// A btn without type takes the previous index plus one, counting from 0, while a type sets the
// index outright and the count continues from it.
TEST_F(LayoutFileTest, ButtonIndicesFollowTheTypeRule) {
  struct Row {
    const char* name;
    const char* entries;
    std::vector<std::pair<int, std::string>> expected;  // index, tip
  } rows[] = {
      {"no type: 0, 1, 2 in file order",
       "<btn tip=\"a\"/><btn tip=\"b\"/><btn tip=\"c\"/>",
       {{0, "a"}, {1, "b"}, {2, "c"}}},
      {"type 5 then none: 5 and 6", "<btn type=\"5\" tip=\"a\"/><btn tip=\"b\"/>", {{5, "a"}, {6, "b"}}},
      {"a repeated index keeps the later entry",
       "<btn type=\"2\" tip=\"a\"/><btn type=\"2\" tip=\"b\"/>",
       {{2, "b"}}},
      {"the list starts at the first btn and takes any later sibling",
       "<skip tip=\"x\"/><btn tip=\"a\"/><other tip=\"b\"/>",
       {{0, "a"}, {1, "b"}}},
  };
  // Each row is read on its own, and every Read writes the file over again.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LayoutValues v = Read(Document(std::string("<Normalbutton>") + row.entries + "</Normalbutton>"));
    std::vector<std::pair<int, std::string>> got;
    for (const auto& entry : v.buttons) got.push_back({entry.first, entry.second.tip});
    EXPECT_EQ(got, row.expected);
  }
}

// Worked values: gameid "91abc" gives 91, rect "1, 2" sets only a and b, and color "255, 0, 0"
// gives 0xFFFF0000. A count of 0 or -3 gives the default of 4 frames for normal buttons, while a
// lobby count of 2 is kept.
TEST_F(LayoutFileTest, AttributeFormatsAndDefaults) {
  LayoutValues v = Read(
      Document("<window caption=\"c\" gameid=\"91abc\"/>"
               "<imagefront filepath=\"f.png\" rect=\"1, 2\"/>"
               "<browser url=\"http://x/\" rect=\"5, 6, 700, 800\"/>"
               "<Normalbutton><btn color=\"255, 0, 0\" count=\"0\" rect=\"10, 20, 30, 40\" filepath=\"\"/>"
               "<btn color=\"0, 0, 255\" count=\"-3\"/></Normalbutton>"
               "<Lobbybutton><btn color=\"1, 2, 3\" count=\"2\"/></Lobbybutton>"
               "<usersettings><Activity_39 URL=\"http://a/39\"/><FullZipFile URL=\"http://a/full.zip\"/>"
               "<Patch postfix=\".tpk\"/></usersettings>"));
  EXPECT_EQ(v.gameId, 91);
  EXPECT_EQ(v.front.path, std::string(kFolder) + "f.png");
  EXPECT_EQ(v.front.rect.a, 1);
  EXPECT_EQ(v.front.rect.b, 2);
  EXPECT_EQ(v.front.rect.c, 0) << "numbers the text lacks keep their defaults";
  EXPECT_EQ(v.browserRect.c, 700);
  EXPECT_EQ(v.buttons[0].labelColor, 0xFFFF0000u) << "opaque red";
  EXPECT_EQ(v.buttons[0].frameCount, 4);
  EXPECT_EQ(v.buttons[0].picturePath, "") << "an empty path is no picture";
  EXPECT_EQ(v.buttons[0].left, 10);
  EXPECT_EQ(v.buttons[0].top, 20);
  EXPECT_EQ(v.buttons[1].labelColor, 0xFF0000FFu);
  EXPECT_EQ(v.buttons[1].frameCount, 4);
  EXPECT_EQ(v.lobbyButtons.at(0).labelColor, 0u) << "lobby buttons have no label";
  EXPECT_EQ(v.lobbyButtons.at(0).frameCount, 2);
  EXPECT_EQ(v.activityUrls[39], "http://a/39");
  EXPECT_EQ(v.fullPackageUrl, "http://a/full.zip");
  EXPECT_EQ(v.packageExtension, ".tpk");
  EXPECT_EQ(v.packageTypeId, "QUORL_PATCH_FILE");

  // Defaults when the parts are missing: game id 82, package extension ".xpack" and no buttons.
  LayoutValues bare = Read(Document(""));
  EXPECT_EQ(bare.gameId, 82);
  EXPECT_EQ(bare.packageExtension, ".xpack");
  EXPECT_TRUE(bare.buttons.empty());
}

// Without a root element, reading still succeeds and gives defaults, unlike a root missing its
// required parts. A key that was never set reads as "nullString".
TEST_F(LayoutFileTest, DocumentWithoutRootIsAnEmptyConfiguration) {
  StringTable::Set("LEFT_OVER", "x");
  LayoutValues v = Read("<?xml version=\"1.0\" ?>\n<other><stringtable/></other>\n");
  EXPECT_EQ(v.caption, "");
  EXPECT_EQ(v.gameId, 82);
  EXPECT_EQ(StringTable::Text("CLICK_START_BTN"), "nullString");
}

TEST_F(LayoutFileTest, FailuresNameTheFile) {
  struct Row {
    const char* name;
    const char* content;  // nullptr: no file
  } rows[] = {
      {"no file", nullptr},
      {"not XML", "this is not a document"},
      {"no lineSelectDlg", "<root><stringtable><string code=\"A\" text=\"a\"/></stringtable></root>"},
      {"no stringtable", "<root><window caption=\"c\"/><lineSelectDlg/></root>"},
  };
  // The file is removed first so that the previous row's content cannot remain. The error starts
  // with code 7 and "untouched" to show that ReadLayout overwrites both.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::remove((dir_ / "LauncherCfg/NewLauncherCfg.xml").c_str());
    if (row.content) WriteFile(dir_ / "LauncherCfg/NewLauncherCfg.xml", row.content);
    StringTable::Load({});
    Layout layout;
    PatchException error(7, _tstringA("untouched"));
    EXPECT_FALSE(ReadLayout(kPath, kFolder, layout, error));
    EXPECT_EQ(error.GetCode(), 0);
    EXPECT_EQ(std::string(error.GetMessage()), std::string("nullString") + kPath);
  }
}

// xmltwin scramble makes a second copy of the file, and the plain file is then deleted, so the
// first read works from that copy alone.
TEST_F(LayoutFileTest, NetworkLineIsWrittenBackPlainAlsoAfterTheTwin) {
  const std::string plain = dir_ / "LauncherCfg/NewLauncherCfg.xml";
  WriteFile(plain, Document("<usersettings><netsettings nettype=\"telecom\"/></usersettings>"));
  ASSERT_EQ(std::system((app_test::BinDir() + "/xmltwin scramble " + plain).c_str()), 0);
  ASSERT_EQ(std::remove(plain.c_str()), 0);

  Layout layout;
  PatchException error;
  ASSERT_TRUE(ReadLayout(kPath, kFolder, layout, error)) << "read from the twin alone";
  // Saving must produce readable plain XML at the plain path, which the find below checks
  // directly.
  ASSERT_TRUE(SaveNetType(layout, "netcom"));
  const std::string saved = ReadFile(dir_ / "LauncherCfg/NewLauncherCfg.xml");
  EXPECT_NE(saved.find("nettype=\"netcom\""), std::string::npos) << saved;

  // Reading again goes through the same path as the first read, so the saved value has to survive
  // it.
  Layout again;
  ASSERT_TRUE(ReadLayout(kPath, kFolder, again, error));
  const TiXmlElement* net = TiXmlHandle(&again.document)
                                .FirstChild("root")
                                .FirstChild("usersettings")
                                .FirstChild("netsettings")
                                .ToElement();
  ASSERT_NE(net, nullptr);
  EXPECT_STREQ(net->Attribute("nettype"), "netcom");
}

// With no usersettings or netsettings in the file, SaveNetType adds both elements rather than
// failing.
TEST_F(LayoutFileTest, NetworkLineCreatesMissingElements) {
  WriteFile(dir_ / "LauncherCfg/NewLauncherCfg.xml", Document(""));
  Layout layout;
  PatchException error;
  ASSERT_TRUE(ReadLayout(kPath, kFolder, layout, error));
  ASSERT_TRUE(SaveNetType(layout, "telecom"));
  EXPECT_NE(ReadFile(dir_ / "LauncherCfg/NewLauncherCfg.xml").find("<netsettings nettype=\"telecom\""),
            std::string::npos);
}

}  // namespace
