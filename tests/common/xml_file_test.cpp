/*
 * Checks LoadXmlFile and SaveXmlFile on real files in a fresh folder for each test, along with the
 * scramble helpers and the xmltwin release tool. Loading reads the plain name first and turns to
 * its twin only when that file is missing or malformed. As the TwinNames rows show, the twin name
 * replaces the first letter of a three-letter extension with 'e'. Twin bytes are scrambled with a
 * 20-byte key used cyclically, and the document's Value records which file was parsed. Paths are
 * given Windows-style and matched without case, and a file past kMaxXmlFileBytes is refused.
 * Saving writes the plain name so that it wins on the next load, and the tool also scrambles
 * server lists with a single key byte.
 */
#include "common/xml_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "common/scramble_key.h"
#include "platform/fs.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFile;

// Built release tool, run as a child process by the tests below.
const std::string kXmlTwin = testing_support::BuiltProgram("xmltwin");

const std::string kDoc =
    "<?xml version=\"1.0\" ?>\n<Root>\n  <Version>\n    <ClientVersion>A</ClientVersion>\n  "
    "</Version>\n</Root>\n";
// The twin carries TWIN rather than A, so each test can tell which file was parsed.
const std::string kTwinDoc = "<Root>\n<Version><ClientVersion>TWIN</ClientVersion></Version>\n</Root>\n";

std::string Scrambled(std::string bytes) {
  scramble::ScrambleXmlBytes(bytes);
  return bytes;
}

std::string ClientVersion(TiXmlDocument& doc) {
  TiXmlElement* e =
      TiXmlHandle(&doc).FirstChild("Root").FirstChild("Version").FirstChild("ClientVersion").ToElement();
  // Empty when any step of the path is missing or the element has no text, so a failed lookup
  // compares unequal instead of dereferencing null.
  return e && e->GetText() ? e->GetText() : "";
}

class XmlFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_.Enter(); }
  TempDir dir_;
};

TEST(ScrambleKey, TwentyGbkBytesUsedCyclically) {
  ASSERT_EQ(scramble::kXmlKeyLength, 20u);
  for (unsigned char b : scramble::kXmlKey) EXPECT_GE(b, 0x81);  // double-byte GBK
  std::string zeros(25, '\0');
  std::string s = Scrambled(zeros);
  // Scrambling zeros shows the key: output byte i equals key byte i mod 20, so bytes 20 to 24
  // repeat bytes 0 to 4.
  for (size_t i = 0; i < 25; ++i) EXPECT_EQ(static_cast<unsigned char>(s[i]), scramble::kXmlKey[i % 20]) << i;
}

TEST(ScrambleKey, TwinNames) {
  struct Case {
    const char* plain;
    const char* twin;
  } cases[] = {{"a.xml", "a.eml"},
               {"a.xm", "a.xm"},
               {"Foo.XML", "Foo.eML"},
               {"NewUpdateCfg.xml", "NewUpdateCfg.eml"},
               {"", ""},
               {"ab.txt", "ab.ext"},
               {"LauncherCfg\\List.xml", "LauncherCfg\\List.eml"}};
  // Only a three-letter extension changes, and only its first letter, whatever its case; "a.xm"
  // and the empty name stay as given.
  for (const auto& c : cases) EXPECT_EQ(scramble::TwinName(c.plain), c.twin) << c.plain;
}

TEST_F(XmlFile, PlainFileIsReadAndTwinNeverLookedAt) {
  WriteFile("NewUpdateCfg.xml", kDoc);
  // The twin would fail to parse, so success proves it was never read.
  WriteFile("NewUpdateCfg.eml", "garbage that would fail");
  TiXmlDocument doc;
  ASSERT_TRUE(LoadXmlFile(doc, "NewUpdateCfg.xml"));
  EXPECT_EQ(ClientVersion(doc), "A");
  // Value names the file that was parsed, spelled as passed in.
  EXPECT_STREQ(doc.Value(), "NewUpdateCfg.xml");
}

TEST_F(XmlFile, FallsBackToTwinWhenPlainIsMalformedOrMissing) {
  for (bool plainPresent : {true, false}) {
    SCOPED_TRACE(plainPresent);
    // A malformed plain file and a missing one must both lead to the twin.
    if (plainPresent)
      WriteFile("Cfg.xml", "<Root><Unclosed></Root>");
    else
      std::remove("Cfg.xml");
    WriteFile("Cfg.eml", Scrambled(kTwinDoc));
    TiXmlDocument doc;
    ASSERT_TRUE(LoadXmlFile(doc, "Cfg.xml")) << doc.ErrorDesc();
    EXPECT_EQ(ClientVersion(doc), "TWIN");
    EXPECT_STREQ(doc.Value(), "Cfg.eml");
    // The error from the failed plain parse does not survive once the twin loads.
    EXPECT_FALSE(doc.Error());
  }
}

TEST_F(XmlFile, PathsAreWindowsStyleAndMatchedWithoutCase) {
  WriteFile("LauncherCfg/PatchTemp/list.xml", kDoc);
  TiXmlDocument doc;
  // Backslashes act as folder separators and each part matches regardless of case, so the
  // lower-case folders on disk are found.
  ASSERT_TRUE(LoadXmlFile(doc, "launchercfg\\PATCHTEMP\\List.XML"));
  EXPECT_EQ(ClientVersion(doc), "A");
}

TEST_F(XmlFile, ErrorsKeepTheFirstOneRecorded) {
  struct Case {
    const char* name;
    const char* plain;  // null: absent
    const char* twin;   // null: absent; scrambled before writing
    int errorId;
  } cases[] = {
      {"neither present", nullptr, nullptr, TiXmlBase::TIXML_ERROR_OPENING_FILE},
      {"malformed plain, no twin", "<Root><A></Root>", nullptr, TiXmlBase::TIXML_ERROR_READING_END_TAG},
      {"twin opens but fails to parse", nullptr, "<Root><A></Root>", TiXmlBase::TIXML_ERROR_READING_END_TAG},
      {"twin of zero length", nullptr, "", TiXmlBase::TIXML_ERROR_OPENING_FILE},
      {"empty plain, no twin", "", nullptr, TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY},
      {"binary plain and twin", "\x01\x02\xff\xfe", "\x01\x02\xff\xfe", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove("doc.xml");
    std::remove("doc.eml");
    if (c.plain) WriteFile("doc.xml", c.plain);
    if (c.twin) WriteFile("doc.eml", Scrambled(c.twin));
    TiXmlDocument doc;
    EXPECT_FALSE(LoadXmlFile(doc, "doc.xml"));
    EXPECT_TRUE(doc.Error());
    // The binary case has no single expected id; only that some error is set is checked.
    if (c.errorId >= 0) {
      EXPECT_EQ(doc.ErrorId(), c.errorId) << doc.ErrorDesc();
    }
    // A zero-length twin reports the same opening failure and description as a missing file.
    if (c.errorId == TiXmlBase::TIXML_ERROR_OPENING_FILE) {
      EXPECT_STREQ(doc.ErrorDesc(), "Failed to open file");
    }
  }
}

TEST_F(XmlFile, ShortNamesAreTheirOwnTwin) {
  // "a.xm" holds a scrambled document: the plain read fails, the same name is
  // read again and descrambled.
  WriteFile("a.xm", Scrambled(kTwinDoc));
  TiXmlDocument doc;
  ASSERT_TRUE(LoadXmlFile(doc, "a.xm"));
  EXPECT_EQ(ClientVersion(doc), "TWIN");
}

TEST_F(XmlFile, TwinWithCrLfParsesWithTheSameLineNumbers) {
  std::string lf = "<Root>\n<A>\n<B></A>\n</Root>\n";
  std::string crlf = "<Root>\r\n<A>\r\n<B></A>\r\n</Root>\r\n";
  WriteFile("plain.xml", lf);
  WriteFile("other.xml", "not xml <");
  WriteFile("other.eml", Scrambled(crlf));
  TiXmlDocument plain, twin;
  ASSERT_FALSE(LoadXmlFile(plain, "plain.xml"));
  ASSERT_FALSE(LoadXmlFile(twin, "other.xml"));
  // CR LF pairs in the twin count as single line ends, so the unclosed B is reported on the same
  // row as in the LF-only plain copy, past row 1.
  EXPECT_EQ(twin.ErrorId(), plain.ErrorId());
  EXPECT_EQ(twin.ErrorRow(), plain.ErrorRow());
  EXPECT_GT(twin.ErrorRow(), 1);
}

TEST_F(XmlFile, TwinTextEndsAtTheFirstZeroByte) {
  // Bytes after the first zero of the descrambled twin are ignored, so the trailing unclosed tag
  // does not fail the parse.
  std::string bytes = kTwinDoc + std::string(1, '\0') + "<Garbage";
  WriteFile("z.eml", Scrambled(bytes));
  TiXmlDocument doc;
  // z.xml never exists; the twin is found from the plain name alone.
  ASSERT_TRUE(LoadXmlFile(doc, "z.xml"));
  EXPECT_EQ(ClientVersion(doc), "TWIN");
}

TEST_F(XmlFile, HugeFileIsRefusedWithoutReadingIt) {
  {
    std::FILE* f = std::fopen("huge.xml", "wb");
    ASSERT_NE(f, nullptr);
    // Seeking to kMaxXmlFileBytes and writing one byte makes a file one byte over the limit
    // without filling it byte by byte.
    ASSERT_EQ(std::fseek(f, static_cast<long>(kMaxXmlFileBytes), SEEK_SET), 0);
    std::fputc('x', f);
    std::fclose(f);
  }
  TiXmlDocument doc;
  EXPECT_FALSE(LoadXmlFile(doc, "huge.xml"));
  // A refused size is reported as an opening failure.
  EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);
}

TEST_F(XmlFile, SaveAfterFallbackWritesThePlainFileThatWinsNextTime) {
  const std::string bom = "\xEF\xBB\xBF";
  WriteFile("Layout.eml", Scrambled(bom + kTwinDoc));
  TiXmlDocument doc;
  ASSERT_TRUE(LoadXmlFile(doc, "Layout.xml"));
  TiXmlElement* v =
      TiXmlHandle(&doc).FirstChild("Root").FirstChild("Version").FirstChild("ClientVersion").ToElement();
  ASSERT_NE(v, nullptr);
  v->FirstChild()->SetValue("EDITED");
  // Saving targets the plain name even though the twin was loaded, so the next load takes the
  // plain file first.
  ASSERT_TRUE(SaveXmlFile(doc, "Layout.xml"));
  std::string saved = ReadFile("Layout.xml");
  EXPECT_EQ(saved.substr(0, 3), bom) << "the byte-order mark of the loaded text is kept";
  TiXmlDocument again;
  ASSERT_TRUE(LoadXmlFile(again, "Layout.xml"));
  EXPECT_STREQ(again.Value(), "Layout.xml");
  EXPECT_EQ(ClientVersion(again), "EDITED");
  // A successful save leaves no Layout.xml.saving file behind.
  EXPECT_FALSE(std::ifstream("Layout.xml.saving").good());
}

TEST_F(XmlFile, SaveRefusesAReadOnlyFileAndKeepsIt) {
  WriteFile("ro.xml", kDoc);
  ASSERT_TRUE(platform::fs::SetReadOnly("ro.xml", true));
  TiXmlDocument doc;
  ASSERT_TRUE(LoadXmlFile(doc, "ro.xml"));
  // Saving over a read-only file fails, and the original bytes are left unchanged.
  EXPECT_FALSE(SaveXmlFile(doc, "ro.xml"));
  EXPECT_EQ(ReadFile("ro.xml"), kDoc);
}

TEST_F(XmlFile, TwinMadeByTheReleaseToolLoads) {
  WriteFile("NewUpdateCfg.xml", kDoc);
  // Given only the input, the tool writes the twin under the twin name beside it.
  ASSERT_EQ(RunProgram(kXmlTwin, {"scramble", "NewUpdateCfg.xml"}).exitCode, 0);
  EXPECT_NE(ReadFile("NewUpdateCfg.eml"), kDoc);
  // Scrambling keeps the length, byte for byte.
  EXPECT_EQ(ReadFile("NewUpdateCfg.eml").size(), kDoc.size());
  std::remove("NewUpdateCfg.xml");
  TiXmlDocument doc;
  ASSERT_TRUE(LoadXmlFile(doc, "NewUpdateCfg.xml"));
  EXPECT_EQ(ClientVersion(doc), "A");
  // It refuses to scramble what is not a well-formed document.
  WriteFile("bad.xml", "<Root>");
  // A document that is not well formed makes the tool fail, and no twin is written.
  EXPECT_NE(RunProgram(kXmlTwin, {"scramble", "bad.xml"}).exitCode, 0);
  EXPECT_FALSE(std::ifstream("bad.eml").good());
}

}  // namespace

namespace {

TEST(ScrambleTool, ServerListsUseTheOneKeyByteBothWays) {
  testing_support::TempDir dir;
  dir.Enter();
  const std::string plain = "[servers]\r\n#ver:13\r\nname=\xD6\xD0\r\n";
  testing_support::WriteFile("serverlist.ini", plain);
  ASSERT_EQ(RunProgram(kXmlTwin, {"serverlist", "serverlist.ini", "scrambled.ini"}).exitCode, 0);
  std::string scrambled = testing_support::ReadFile("scrambled.ini");
  ASSERT_EQ(scrambled.size(), plain.size());
  // Every byte, CR LF and GBK bytes included, differs from its plain byte by XOR with the same key
  // byte, so running the tool a second time restores the plain file.
  for (size_t i = 0; i < plain.size(); ++i)
    EXPECT_EQ(static_cast<unsigned char>(scrambled[i] ^ plain[i]), scramble::kServerListKey) << i;
  ASSERT_EQ(RunProgram(kXmlTwin, {"serverlist", "scrambled.ini", "back.ini"}).exitCode, 0);
  EXPECT_EQ(testing_support::ReadFile("back.ini"), plain);
}

}  // namespace
