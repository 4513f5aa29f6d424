// Runs the real tool in a fresh folder and compares what it prints and
// writes.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <optional>
#include <random>
#include <set>
#include <string>

#include "editionstamp/xml_parser.h"
#include "tests/editionstamp/tool_run.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using namespace editionstamp_test;

// What the tool stamps today: the day libfaketime sets, or the real one.
const std::string kToday = StampedDay();

// Expected output of UpdateCfg's layout stamped with kEdition: build number 2 after the day, and
// inner version 7 on its own line right after ClientVersion.
const std::string kStamped =
    UpdateCfg("    <ClientVersion>" + kToday + ".2</ClientVersion>\n    <InnerVersion>7</InnerVersion>\n");

// A missing, ill-formed or Number-less editionNum.xml gives an empty build number, so the output
// ends in a bare dot. An InnerVer that is not seen gives inner version 1, while an empty InnerVer
// is written empty. Markup read from editionNum.xml is printed decoded and written escaped, and
// CDATA content becomes escaped text.
TEST(Editionstamp, StampsTheDayIntoTheUpdateConfiguration) {
  const std::string oldVersion =
      "    <ClientVersion>2016.01.01.1</ClientVersion>\n    <InnerVersion>3</InnerVersion>\n";
  // The new InnerVersion always goes right after ClientVersion, even when an older one sits before
  // it. With no ClientVersion the existing InnerVersion is overwritten in place. With no Version,
  // or with a build number the configuration's encoding cannot hold, the file keeps its bytes
  // while the stamp is still printed.
  struct Case {
    const char* name;
    // nullopt means editionNum.xml is not created.
    std::optional<std::string> editionNum;
    // nullopt means NewUpdateCfg.xml is not created, and nothing is compared after the run.
    std::optional<std::string> updateCfg;
    std::string printed;
    std::optional<std::string> written;  // nothing: the configuration keeps its bytes
  } cases[] = {
      {"both files present", kEdition, UpdateCfg(oldVersion), kToday + ".2", kStamped},
      {"no editionNum.xml", std::nullopt, UpdateCfg(oldVersion), kToday + ".",
       UpdateCfg("    <ClientVersion>" + kToday + ".</ClientVersion>\n    <InnerVersion>1</InnerVersion>\n")},
      {"editionNum.xml not well-formed", "<Edition><Number>2</Number><InnerVer>7</InnerVer>",
       UpdateCfg(oldVersion), kToday + ".",
       UpdateCfg("    <ClientVersion>" + kToday + ".</ClientVersion>\n    <InnerVersion>1</InnerVersion>\n")},
      {"InnerVer before Number is not seen", "<E><InnerVer>7</InnerVer><Number>2</Number></E>",
       UpdateCfg(oldVersion), kToday + ".2",
       UpdateCfg("    <ClientVersion>" + kToday +
                 ".2</ClientVersion>\n    <InnerVersion>1</InnerVersion>\n")},
      {"InnerVer without Number", "<E><InnerVer>7</InnerVer></E>", UpdateCfg(oldVersion), kToday + ".",
       UpdateCfg("    <ClientVersion>" + kToday + ".</ClientVersion>\n    <InnerVersion>7</InnerVersion>\n")},
      // An empty published inner version updates no client whose client
      // version matches; "1" would update every one installed without any.
      {"empty InnerVer stamps an empty inner version", "<E><Number>2</Number><InnerVer/></E>",
       UpdateCfg(oldVersion), kToday + ".2",
       UpdateCfg("    <ClientVersion>" + kToday + ".2</ClientVersion>\n    <InnerVersion></InnerVersion>\n")},
      {"InnerVer with an empty text", "<E><Number>2</Number><InnerVer></InnerVer></E>", UpdateCfg(oldVersion),
       kToday + ".2",
       UpdateCfg("    <ClientVersion>" + kToday + ".2</ClientVersion>\n    <InnerVersion></InnerVersion>\n")},
      {"InnerVersion before ClientVersion", kEdition,
       UpdateCfg("    <InnerVersion>3</InnerVersion>\n    <ClientVersion>old</ClientVersion>\n    <X/>\n"),
       kToday + ".2",
       UpdateCfg("    <InnerVersion>3</InnerVersion>\n    <ClientVersion>" + kToday +
                 ".2</ClientVersion>\n"
                 "    <InnerVersion>7</InnerVersion>\n    <X/>\n")},
      {"no InnerVersion", kEdition, UpdateCfg("    <ClientVersion>old</ClientVersion>\n    <X>x</X>\n"),
       kToday + ".2",
       UpdateCfg("    <ClientVersion>" + kToday +
                 ".2</ClientVersion>\n    <InnerVersion>7</InnerVersion>\n"
                 "    <X>x</X>\n")},
      {"Version without ClientVersion", kEdition,
       UpdateCfg("    <X>x</X>\n    <InnerVersion>3</InnerVersion>\n"), kToday + ".2",
       UpdateCfg("    <X>x</X>\n    <InnerVersion>7</InnerVersion>\n")},
      {"no Version", kEdition, "<Root>\n  <InternetUpdate/>\n  <version>x</version>\n</Root>\n",
       kToday + ".2", std::nullopt},
      {"NewUpdateCfg.xml not well-formed", kEdition,
       UpdateCfg("    <ClientVersion>old</ClientVersion>\n    <InnerVersion>3</InnerVersion>\n")
           .substr(0, 120),
       kToday + ".2", std::nullopt},
      {"build number in an encoding the configuration cannot hold",
       "<?xml version=\"1.0\" encoding=\"GBK\"?><E><Number>\xD6\xD0</Number></E>", UpdateCfg(oldVersion),
       kToday + ".\xD6\xD0", std::nullopt},
      {"GBK build number into a GBK configuration",
       "<?xml version=\"1.0\" encoding=\"GBK\"?><E><Number>\xD6\xD0</Number></E>",
       "<?xml version=\"1.0\" encoding=\"GBK\"?><Root><Version><ClientVersion/></Version></Root>",
       kToday + ".\xD6\xD0",
       "<?xml version=\"1.0\" "
       "encoding=\"GBK\"?><Root><Version><ClientVersion>" +
           kToday +
           ".\xD6\xD0</ClientVersion>"
           "\n<InnerVersion>1</InnerVersion>\n</Version></Root>"},
      {"no NewUpdateCfg.xml", kEdition, std::nullopt, kToday + ".2", std::nullopt},
      {"markup characters in the texts",
       "<E><Number>3&amp;&lt;b&gt;</Number><InnerVer><![CDATA[<9>]]></InnerVer></E>", UpdateCfg(oldVersion),
       kToday + ".3&<b>",
       UpdateCfg("    <ClientVersion>" + kToday +
                 ".3&amp;&lt;b&gt;</ClientVersion>\n"
                 "    <InnerVersion>&lt;9&gt;</InnerVersion>\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, so no file from an earlier case can be seen.
    TempDir dir;
    // Records exactly what was written, so the listing after the run shows the tool neither added
    // nor left a file.
    std::set<std::string> files;
    if (c.editionNum) {
      WriteFile(dir / "editionNum.xml", *c.editionNum);
      files.insert("editionNum.xml");
    }
    if (c.updateCfg) {
      WriteFile(dir / "NewUpdateCfg.xml", *c.updateCfg);
      files.insert("NewUpdateCfg.xml");
    }
    testing_support::ProgramRun run = RunTool(dir);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, c.printed);
    if (c.updateCfg) {
      // value_or falls back to the input, so a nullopt expectation demands that the file is
      // untouched byte for byte.
      EXPECT_EQ(ReadFile(dir / "NewUpdateCfg.xml"), c.written.value_or(*c.updateCfg));
    }
    EXPECT_EQ(Listing(dir), files);
  }
}

// kStamped already holds InnerVersion right after ClientVersion, so the second run must rewrite
// both texts in place instead of inserting another element.
TEST(Editionstamp, SecondRunOnTheSameDayChangesNothing) {
  TempDir dir;
  WriteFile(dir / "editionNum.xml", kEdition);
  WriteFile(dir / "NewUpdateCfg.xml", UpdateCfg("    <ClientVersion>old</ClientVersion>\n"));
  ASSERT_EQ(RunTool(dir).output, kToday + ".2");
  ASSERT_EQ(ReadFile(dir / "NewUpdateCfg.xml"), kStamped);
  EXPECT_EQ(RunTool(dir).output, kToday + ".2");
  EXPECT_EQ(ReadFile(dir / "NewUpdateCfg.xml"), kStamped);  // no second InnerVersion
}

// Preservation around the edit: a byte-order mark, single quotes, CR LF, tabs, spaces inside tags,
// comments, processing instructions, references, CDATA and multi-byte UTF-8 must all survive.
TEST(Editionstamp, KeepsEveryByteOutsideTheTwoTexts) {
  const std::string head =
      "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?>\r\n<!-- release 2016 -->\r\n"
      "<Root   kind = 'game' >\r\n\t<Version note=\"&quot;x&quot;\">  <!-- stamped by hand -->\r\n"
      "\t\t<ClientVersion >";
  const std::string tail =
      "</ClientVersion><?keep it?>\r\n"
      "\t\t<Extra a='1'/>\r\n\t</Version>\r\n"
      "\t<InternetUpdate><Netcom><UpdateInfoURL>http://a/?x=1&amp;y=\xE4\xB8\xAD</UpdateInfoURL></Netcom>"
      "<Telecom><UpdateInfoURL><![CDATA[http://b/]]></UpdateInfoURL></Telecom></InternetUpdate>\r\n"
      "</Root>\r\n<!-- end -->";
  TempDir dir;
  WriteFile(dir / "editionNum.xml", kEdition);
  WriteFile(dir / "NewUpdateCfg.xml", head + "2016.01.01.1" + tail);
  ASSERT_EQ(RunTool(dir).output, kToday + ".2");
  // The indent and line end of the inserted line are copied from ClientVersion's own line, here
  // two tabs and CR LF.
  std::string after = tail;
  // Right after ClientVersion, on a line of its own: what followed moves to the next line.
  after.insert(after.find("<?keep"), "\r\n\t\t<InnerVersion>7</InnerVersion>\r\n\t\t");
  EXPECT_EQ(ReadFile(dir / "NewUpdateCfg.xml"), head + kToday + ".2" + after);

  // The launcher's reader sees the two stamped texts.
  TiXmlDocument doc((dir / "NewUpdateCfg.xml").c_str());
  // LoadFile reads the path given to the constructor; on failure ErrorDesc supplies TinyXML's own
  // message.
  ASSERT_TRUE(doc.LoadFile()) << doc.ErrorDesc();
  // A TiXmlHandle chain yields null at a missing step instead of crashing, so the two asserts
  // below guard the GetText calls.
  TiXmlHandle version = TiXmlHandle(&doc).FirstChild("Root").FirstChild("Version");
  ASSERT_TRUE(version.FirstChild("ClientVersion").ToElement());
  ASSERT_TRUE(version.FirstChild("InnerVersion").ToElement());
  // GetText returns the first text child, so this also shows that no whitespace was added inside
  // ClientVersion.
  EXPECT_STREQ(version.FirstChild("ClientVersion").ToElement()->GetText(), (kToday + ".2").c_str());
  EXPECT_STREQ(version.FirstChild("InnerVersion").ToElement()->GetText(), "7");
}

// Each bad configuration must leave the file as it was and the folder clean, while the tool still
// exits 0 and prints the stamp.
TEST(Editionstamp, BadInputNeitherCrashesNorWritesHalfAFile) {
  std::string nested;
  // 300000 levels, so that depth alone neither crashes the tool nor, once the tags are closed,
  // keeps the stamp from being written.
  for (int i = 0; i < 300000; ++i) nested += "<n>";
  std::string nestedClosed = nested;
  for (int i = 0; i < 300000; ++i) nestedClosed += "</n>";
  std::string binary(64 * 1024, '\0');
  // The fixed seed 7 makes the bytes the same on every run, so a failure reproduces; the cast
  // keeps the low eight bits of each draw.
  std::mt19937 random(7);
  for (char& c : binary) c = static_cast<char>(random());
  const std::string wellFormed = UpdateCfg("    <ClientVersion>old</ClientVersion>\n");

  // The huge case pads a comment with kMaxDocumentBytes dots, so the surrounding markup pushes the
  // file over the limit. Only the closed deep nesting is expected to be stamped.
  struct Case {
    const char* name;
    std::string updateCfg;
    std::optional<std::string> written;
  } cases[] = {
      {"binary", binary, std::nullopt},
      {"binary after a good start", wellFormed.substr(0, 60) + binary, std::nullopt},
      {"truncated", wellFormed.substr(0, wellFormed.size() / 2), std::nullopt},
      {"huge",
       UpdateCfg("    <ClientVersion>old</ClientVersion>\n<!--" +
                 std::string(editionstamp::kMaxDocumentBytes, '.') + "-->"),
       std::nullopt},
      {"deeply nested, left open", UpdateCfg("    <ClientVersion>old</ClientVersion>\n" + nested),
       std::nullopt},
      {"deeply nested, closed", UpdateCfg("    <ClientVersion>old</ClientVersion>\n" + nestedClosed),
       UpdateCfg("    <ClientVersion>" + kToday + ".2</ClientVersion>\n    <InnerVersion>7</InnerVersion>\n" +
                 nestedClosed)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "editionNum.xml", kEdition);
    WriteFile(dir / "NewUpdateCfg.xml", c.updateCfg);
    testing_support::ProgramRun run = RunTool(dir);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, kToday + ".2");
    // EXPECT_TRUE over == rather than EXPECT_EQ, so a failure does not print documents of
    // megabytes.
    EXPECT_TRUE(ReadFile(dir / "NewUpdateCfg.xml") == c.written.value_or(c.updateCfg));
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"NewUpdateCfg.xml", "editionNum.xml"}));
  }

  // The same inputs as "editionNum.xml" give the defaults.
  for (const std::string& editionNum :
       {binary, nested, std::string(editionstamp::kMaxDocumentBytes + 1, ' ')}) {
    TempDir dir;
    WriteFile(dir / "editionNum.xml", editionNum);
    // Without NewUpdateCfg.xml only the output is checked. Random bytes, unclosed nesting and one
    // byte over kMaxDocumentBytes all fall back to an empty build number, just like a missing
    // file.
    EXPECT_EQ(RunTool(dir).output, kToday + ".");
  }
}

}  // namespace
