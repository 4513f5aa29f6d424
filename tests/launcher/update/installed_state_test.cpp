/*
 * Tests ReadInstalledState, which reads the launcher's file list, the client's file list and the
 * update configuration below LauncherCfg into one InstalledState. The first test installs all
 * three files and checks the maps, versions and URLs taken from them. The second leaves out one
 * file at a time and expects the read to fail with one log line naming that file.
 */
#include "launcher/update/installed_state.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/launcher/update/update_test_support.h"

namespace {

using testing_support::WriteFile;
using update_test::UpdateFolderTest;

// VQ differs from vqx only in its last letters, so the filter has to match the whole folder name
// and not a prefix; the lookups below are lowercased.
const char kList[] =
    "<Root><File FileName=\"..\\A.pak\" MD5=\"m\" Size=\"1\"/><File FileName=\"..\\VQ\\b.pak\" MD5=\"m\" "
    "Size=\"1\"/>"
    "<File FileName=\"..\\vqx\\c.pak\" MD5=\"m\" Size=\"1\"/></Root>";
// Both InternetUpdate and RDTest carry URLs, and the test expects only the RDTest ones to be read.
const char kCfg[] =
    "<Root><Version><ClientVersion>2016.05.03</ClientVersion><InnerVersion>5</InnerVersion></Version>"
    "<InternetUpdate><Netcom><UpdateInfoURL>http://in/</UpdateInfoURL></Netcom>"
    "<Telecom><UpdateInfoURL>http://it/</UpdateInfoURL></Telecom></InternetUpdate>"
    "<RDTest><Netcom><UpdateInfoURL>http://rn/</UpdateInfoURL></Netcom>"
    "<Telecom><UpdateInfoURL>http://rt/</UpdateInfoURL></Telecom></RDTest></Root>";

// Only the chosen files are written, so each missing file can be tested alone.
void Install(bool launcherList, bool clientList, bool cfg) {
  if (launcherList) WriteFile("LauncherCfg/LauncherFileList.xml", kList);
  if (clientList) WriteFile("LauncherCfg/ClientFileList.xml", kList);
  if (cfg) WriteFile("LauncherCfg/NewUpdateCfg.xml", kCfg);
}

TEST_F(UpdateFolderTest, InstalledStateIsReadAndTheVqEntriesSetAside) {
  Install(true, true, true);
  InstalledState state;
  ASSERT_TRUE(ReadInstalledState("", state));
  EXPECT_EQ(state.launcherMap.size(), 3u);  // only the client list sets entries aside
  ASSERT_EQ(state.clientMap.size(), 2u);
  // b.pak sits in VQ and is dropped from the client map while vqx is kept, so 3 entries become 2.
  EXPECT_EQ(state.clientMap.count("..\\vq\\b.pak"), 0u);
  EXPECT_EQ(state.clientMap.count("..\\vqx\\c.pak"), 1u);
  EXPECT_EQ(state.clientVersion, "2016.05.03");
  EXPECT_EQ(state.innerVersion, "5");
  EXPECT_EQ(state.netcomUrls, std::vector<_tstringA>{"http://rn/"});
  EXPECT_EQ(state.telecomUrls, std::vector<_tstringA>{"http://rt/"});
}

TEST_F(UpdateFolderTest, InstalledStateNamesTheFileThatFailed) {
  struct Row {
    bool launcherList, clientList, cfg;
    const char* line;
  } rows[] = {
      {false, true, true,
       "ParseUpdateCfg(\"LauncherCfg\\LauncherFileList.xml\") function return false, update modual "
       "initBasic() failed!"},
      {true, false, true,
       "ParseUpdateCfg(\"LauncherCfg\\ClientFileList.xml\") function return false, update modual initBasic() "
       "failed!"},
      {true, true, false,
       "ParseUpdateCfg(\"LauncherCfg\\NewUpdateCfg.xml\") function return false, update modual initBasic() "
       "failed!"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    // All three files are removed first so that a file written by an earlier row cannot hide the
    // one this row leaves out.
    std::remove("LauncherCfg/LauncherFileList.xml");
    std::remove("LauncherCfg/ClientFileList.xml");
    std::remove("LauncherCfg/NewUpdateCfg.xml");
    Install(r.launcherList, r.clientList, r.cfg);
    log_.Clear();
    InstalledState state;
    EXPECT_FALSE(ReadInstalledState("", state));
    // The failing file is named once and initBasic's failure is logged once, not once per step.
    EXPECT_EQ(log_.Count(r.line), 1);
    EXPECT_EQ(log_.Count("initBasic() failed"), 1);
  }
}

}  // namespace
