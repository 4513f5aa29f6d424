/*
 * Tests how the launcher reads its update configuration XML and decides whether an update is
 * needed. ParseUpdateCfg fills the client and inner versions and appends the Netcom and Telecom
 * URL lists of one section, InternetUpdate or RDTest, returning false when a required part is
 * missing. The cases start outputs at "old" and "prev" to show what is kept, written or appended
 * when a call fails. IsUpdateNeeded compares installed and published versions, and CheckNeedUpdate
 * reads a published copy into UpdateVersions before comparing.
 */
#include "launcher/update/update_cfg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/scramble_key.h"
#include "launcher/update/update_versions.h"
#include "tests/launcher/update/update_test_support.h"

namespace {

using testing_support::WriteFile;
using update_test::UpdateFolderTest;
using Urls = std::vector<_tstringA>;

// Builds a section with one Netcom and one Telecom line, each holding whatever URL elements are
// passed.
std::string Section(const std::string& name, const std::string& netcom, const std::string& telecom) {
  return "<" + name + "><Netcom>" + netcom + "</Netcom><Telecom>" + telecom + "</Telecom></" + name + ">";
}
std::string Url(const std::string& text) { return "<UpdateInfoURL>" + text + "</UpdateInfoURL>"; }
// Wraps a body in the XML declaration and the Root element ParseUpdateCfg expects.
std::string Cfg(const std::string& body) {
  return "<?xml version=\"1.0\" ?>\n<Root>\n" + body + "\n</Root>\n";
}

const std::string kVersion =
    "<Version><ClientVersion>2016.05.03</ClientVersion><InnerVersion>7</InnerVersion></Version>";
// One Netcom and three Telecom URLs, so the order of appending shows.
const std::string kInternet =
    Section("InternetUpdate", Url("http://n1/"), Url("http://t1/") + Url("http://t2/") + Url("http://t3/"));
const std::string kRDTest = Section("RDTest", Url("http://rdn/"), Url("http://rdt/"));

// The expected lists include the starting "prev" entry, because ParseUpdateCfg appends to them
// rather than replacing them.
struct CfgCase {
  const char* name;
  std::string document;
  bool internetUpdate;
  bool ok;
  std::string client, inner;  // outputs start as "old"
  Urls netcom, telecom;       // lists start with "prev"
};

// InternetUpdate must exist even when RDTest is chosen, and its absence fails before anything is
// stored; a Version with a ClientVersion is needed next, and no ClientVersion stores neither
// version. The chosen section is read last, so its absence leaves the versions written, and a
// Telecom line that is missing or has no UpdateInfoURL fails after Netcom was appended. An empty
// ClientVersion or InnerVersion keeps the old value, while an empty UpdateInfoURL is appended as
// an empty string.
TEST_F(UpdateFolderTest, ParseUpdateCfgReadsTheSelectedSectionAndRequiresTheRest) {
  const CfgCase cases[] = {
      {"internet section",
       Cfg(kVersion + kInternet + kRDTest),
       true,
       true,
       "2016.05.03",
       "7",
       {"prev", "http://n1/"},
       {"prev", "http://t1/", "http://t2/", "http://t3/"}},
      {"rdtest section",
       Cfg(kVersion + kInternet + kRDTest),
       false,
       true,
       "2016.05.03",
       "7",
       {"prev", "http://rdn/"},
       {"prev", "http://rdt/"}},
      {"rdtest without internet", Cfg(kVersion + kRDTest), false, false, "old", "old", {"prev"}, {"prev"}},
      {"rdtest missing keeps stored versions",
       Cfg(kVersion + kInternet),
       false,
       false,
       "2016.05.03",
       "7",
       {"prev"},
       {"prev"}},
      {"rdtest missing is fine for internet",
       Cfg(kVersion + kInternet),
       true,
       true,
       "2016.05.03",
       "7",
       {"prev", "http://n1/"},
       {"prev", "http://t1/", "http://t2/", "http://t3/"}},
      {"no version", Cfg(kInternet), true, false, "old", "old", {"prev"}, {"prev"}},
      {"no client version",
       Cfg("<Version><InnerVersion>3</InnerVersion></Version>" + kInternet),
       true,
       false,
       "old",
       "old",
       {"prev"},
       {"prev"}},
      {"inner version missing or empty keeps it",
       Cfg("<Version><ClientVersion>A</ClientVersion><InnerVersion/></Version>" + kInternet),
       true,
       true,
       "A",
       "old",
       {"prev", "http://n1/"},
       {"prev", "http://t1/", "http://t2/", "http://t3/"}},
      {"empty client version keeps it",
       Cfg("<Version><ClientVersion></ClientVersion></Version>" + kInternet),
       true,
       true,
       "old",
       "old",
       {"prev", "http://n1/"},
       {"prev", "http://t1/", "http://t2/", "http://t3/"}},
      {"first text child after a comment",
       Cfg("<Version><ClientVersion><!-- c -->B</ClientVersion></Version>" + kInternet),
       true,
       true,
       "B",
       "old",
       {"prev", "http://n1/"},
       {"prev", "http://t1/", "http://t2/", "http://t3/"}},
      {"only the first Version counts",
       Cfg("<Version><ClientVersion>1</ClientVersion></Version><Version><ClientVersion>2</ClientVersion></"
           "Version>" +
           kInternet),
       true,
       true,
       "1",
       "old",
       {"prev", "http://n1/"},
       {"prev", "http://t1/", "http://t2/", "http://t3/"}},
      {"missing telecom line",
       Cfg(kVersion + "<InternetUpdate><Netcom>" + Url("http://n1/") + "</Netcom></InternetUpdate>"),
       true,
       false,
       "2016.05.03",
       "7",
       {"prev", "http://n1/"},
       {"prev"}},
      {"line without url",
       Cfg(kVersion + Section("InternetUpdate", Url("http://n1/"), "<Other/>")),
       true,
       false,
       "2016.05.03",
       "7",
       {"prev", "http://n1/"},
       {"prev"}},
      {"empty urls are kept in their place",
       Cfg(kVersion + Section("InternetUpdate", Url("") + Url("http://n2/"), Url("http://t/"))),
       true,
       true,
       "2016.05.03",
       "7",
       {"prev", "", "http://n2/"},
       {"prev", "http://t/"}},
      {"a line of empty urls is valid",
       Cfg(kVersion + Section("InternetUpdate", Url("http://n/"), "<UpdateInfoURL/>" + Url(""))),
       true,
       true,
       "2016.05.03",
       "7",
       {"prev", "http://n/"},
       {"prev", "", ""}},
      {"names are case-sensitive",
       "<root>" + kVersion + kInternet + "</root>",
       true,
       false,
       "old",
       "old",
       {"prev"},
       {"prev"}},
      {"other elements and attributes ignored",
       Cfg("<Extra a=\"1\"/><Version x=\"y\"><ClientVersion z=\"1\">C</ClientVersion></Version>" +
           Section("InternetUpdate", Url("http://n1/") + "<Note/>", Url("http://t1/"))),
       true,
       true,
       "C",
       "old",
       {"prev", "http://n1/"},
       {"prev", "http://t1/"}},
      {"malformed", "<Root><Version>", true, false, "old", "old", {"prev"}, {"prev"}},
  };
  for (const CfgCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The same file name is rewritten for each case, so each parses only its own document.
    WriteFile("NewUpdateCfg.xml", c.document);
    _tstringA client = "old", inner = "old";
    Urls netcom{"prev"}, telecom{"prev"};
    EXPECT_EQ(ParseUpdateCfg("NewUpdateCfg.xml", client, inner, netcom, telecom, c.internetUpdate), c.ok);
    EXPECT_EQ(client, c.client);
    EXPECT_EQ(inner, c.inner);
    EXPECT_EQ(netcom, c.netcom);
    EXPECT_EQ(telecom, c.telecom);
  }
}

// With no .xml at the named path, ParseUpdateCfg reads the scrambled twin of the same name with an
// .eml extension; when neither exists it fails and logs a line naming the path it was given.
TEST_F(UpdateFolderTest, ParseUpdateCfgReadsTheScrambledTwinAndLogsWhyItFails) {
  std::string twin = Cfg(kVersion + kInternet + kRDTest);
  scramble::ScrambleXmlBytes(twin);
  WriteFile("LauncherCfg/NewUpdateCfg.eml", twin);
  _tstringA client, inner;
  Urls netcom, telecom;
  ASSERT_TRUE(
      ParseUpdateCfg("LauncherCfg\\NewUpdateCfg.xml", client, inner, netcom, telecom, kRDTestSection));
  EXPECT_EQ(client, "2016.05.03");
  EXPECT_EQ(netcom, Urls{"http://rdn/"});

  EXPECT_FALSE(ParseUpdateCfg("LauncherCfg\\Missing.xml", client, inner, netcom, telecom, kRDTestSection));
  // log_ is the fixture's capture, so only lines logged during this test are counted.
  EXPECT_EQ(log_.Count("LauncherCfg\\Missing.xml"), 1);
}

struct VersionCase {
  const char* name;
  UpdateVersions versions;  // installed client, inner, published client, inner
  bool needed;
};

// Differing client texts always need an update, letter case included and even when the published
// one looks older. With equal clients an update is needed only if the published inner number is
// greater, read past blanks and a sign, 0 with no digits, and taken as a signed 32-bit value:
// 4294967297 is 2^32 + 1 and reads as 1, so a published 2 is greater.
TEST(UpdateVersionRule, ComparesClientTextsThenInnerNumbers) {
  const VersionCase cases[] = {
      {"inner 7 < 12 is numeric", {"2016.05.03", "7", "2016.05.03", "12"}, true},
      {"inner 10 > 9 is numeric", {"2016.05.03", "10", "2016.05.03", "9"}, false},
      {"equal inner", {"A", "7", "A", "7"}, false},
      {"published inner missing", {"A", "99", "A", ""}, false},
      {"published inner missing, installed too", {"A", "", "A", ""}, false},
      {"installed inner missing", {"A", "", "A", "3"}, true},
      {"older published client counts", {"2016.05.03", "7", "2016.05.02", "7"}, true},
      {"client case counts", {"a", "1", "A", "1"}, true},
      {"blanks and sign", {"A", " 5", "A", "+6"}, true},
      {"no digits is 0", {"A", "abc", "A", "1"}, true},
      {"negative installed", {"A", "-2", "A", "0"}, true},
      {"taken as 32 bits", {"A", "4294967297", "A", "2"}, true},  // 2^32 + 1 reads as 1
      {"installed 2^32 + 7 is 7, published 7", {"A", "4294967303", "A", "7"}, false},
      {"published 2^31 is negative", {"A", "0", "A", "2147483648"}, false},
  };
  for (const VersionCase& c : cases) EXPECT_EQ(IsUpdateNeeded(c.versions), c.needed) << c.name;
}

// On a good read the published fields are filled from the copy, the installed ones are kept, and
// failed is cleared.
TEST_F(UpdateFolderTest, CheckNeedUpdateReadsThePublishedCopyAndFlagsAFailedRead) {
  const std::string published = "LauncherCfg\\PatchTemp\\NewUpdateCfg.xml";
  WriteFile(
      "LauncherCfg/PatchTemp/NewUpdateCfg.xml",
      Cfg("<Version><ClientVersion>2016.05.03</ClientVersion><InnerVersion>12</InnerVersion></Version>" +
          Section("InternetUpdate", Url("http://n/"), Url("http://t/"))));
  UpdateVersions v{"2016.05.03", "7", "", ""};
  bool failed = true;
  EXPECT_TRUE(CheckNeedUpdate(v, published, failed));
  EXPECT_FALSE(failed);
  EXPECT_EQ(v.GetLatestVersion(), "2016.05.03");
  EXPECT_EQ(v.publishedInner, "12");
  EXPECT_EQ(v.GetLocalVersion(), "2016.05.03");

  // A line holding only an empty address is still a readable copy.
  WriteFile(
      "LauncherCfg/PatchTemp/NewUpdateCfg.xml",
      Cfg("<Version><ClientVersion>2016.05.03</ClientVersion><InnerVersion>13</InnerVersion></Version>" +
          Section("InternetUpdate", Url(""), Url("http://t/"))));
  // The second read replaces publishedInner with 13 rather than keeping 12.
  EXPECT_TRUE(CheckNeedUpdate(v, published, failed));
  EXPECT_FALSE(failed);
  EXPECT_EQ(v.publishedInner, "13");

  // A failed read still compares what the published fields hold.
  UpdateVersions same{"X", "", "X", ""};
  // A failed read sets failed and still compares: equal clients with empty inners need nothing,
  // while differing client texts need an update.
  EXPECT_FALSE(CheckNeedUpdate(same, "LauncherCfg\\PatchTemp\\none.xml", failed));
  EXPECT_TRUE(failed);
  UpdateVersions differ{"X", "", "Y", ""};
  EXPECT_TRUE(CheckNeedUpdate(differ, "LauncherCfg\\PatchTemp\\none.xml", failed));
  EXPECT_TRUE(failed);
}

}  // namespace
