// The list writers print without building a document; these tests hold
// their bytes against TinyXML's own save of the same document.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

#include "common/xml_file.h"
#include "launcher/update/file_list_writer.h"
#include "tests/launcher/update/update_test_support.h"

namespace {

using testing_support::ReadFile;
using update_test::UpdateFolderTest;

// The name serves only as the trace label, while the text is both the FileName and the MD5
// attribute, so each row's bytes are escaped twice within one element.
struct Row {
  const char* name;
  std::string text;  // used as file name and as MD5 text
};

// The rows cover markup characters, both quote kinds, GBK pairs including a trail byte equal to a
// backslash, control and zero bytes, and strings that look like character references. The
// function-local static is built once and shared by both byte tests.
const std::vector<Row>& Texts() {
  static const std::vector<Row> rows = {
      {"plain", "..\\data\\a.pak"},
      {"markup characters", "..\\a&b<c>d'e"},
      {"quotation mark", "..\\say \"hi\""},
      {"both quotes", "..\\'x\"y'"},
      {"gbk", "..\\\xD6\xD0\xCE\xC4\\\xB1\xED.pak"},
      {"gbk trail backslash", "..\\\x95\\x"},
      {"high bytes", "\x80\xFE\xFF"},
      {"control bytes", std::string("a\x01\tb\x1F\x7F", 6)},
      {"zero byte", std::string("a\0b", 3)},
      {"character reference", "&#x41;B"},
      {"reference without semicolon", "x&#x4"},
      {"reference then markup", "&#x<"},
      {"ampersand hash only", "&#"},
      {"upper X is no reference", "&#X41;"},
      {"empty", ""},
  };
  return rows;
}

// The expected text is whatever TinyXML's save writes, declaration and indentation included; each
// call overwrites "reference.xml" in the working folder.
std::string TinyXmlSaved(const TiXmlDocument& doc) {
  EXPECT_TRUE(SaveXmlFile(doc, "reference.xml"));
  return ReadFile("reference.xml");
}

// Attributes go in the order FileName, MD5, Size, which matters because printed bytes are
// compared; root takes ownership of the new element.
TiXmlElement* AddFile(TiXmlElement* root, const std::string& name, const std::string& md5,
                      const std::string& size) {
  auto* file = new TiXmlElement("File");
  file->SetAttribute("FileName", name);
  file->SetAttribute("MD5", md5);
  file->SetAttribute("Size", size);
  root->LinkEndChild(file);
  return file;
}

TEST_F(UpdateFolderTest, FileListBytesAreTinyXmlsOwn) {
  // One list per text, so that each row's bytes are checked on their own,
  // then one list holding them all.
  FileEntryMap all;
  for (const Row& row : Texts()) {
    SCOPED_TRACE(row.name);
    FileEntryMap map;
    // 4294967295 is the largest uint32_t, so Size must print as unsigned decimal. The "..\\z"
    // entry gives every list a second element.
    map[row.text] = FileEntry{row.text, row.text, 4294967295u, 1};
    map["..\\z"] = FileEntry{"..\\z", "m", 0, 1};
    // Insert keeps the first value for a key, so the repeated "..\\z" entry stays single in the
    // combined list.
    all.insert(map.begin(), map.end());

    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", "yes"));
    auto* root = new TiXmlElement("Root");
    doc.LinkEndChild(root);
    // The reference is built by iterating the same map, so its element order matches the printer's
    // whatever the map orders by.
    for (const auto& [key, entry] : map) AddFile(root, key, entry.md5, std::to_string(entry.size));
    EXPECT_EQ(PrintFileList(map), TinyXmlSaved(doc));
  }
  TiXmlDocument doc;
  doc.LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", "yes"));
  auto* root = new TiXmlElement("Root");
  doc.LinkEndChild(root);
  for (const auto& [key, entry] : all) AddFile(root, key, entry.md5, std::to_string(entry.size));
  const std::string expected = TinyXmlSaved(doc);
  // This covers the file-writing path, in addition to PrintFileList, on the combined list.
  ASSERT_TRUE(SaveFileList("LauncherCfg-list.xml", all));
  EXPECT_EQ(ReadFile("LauncherCfg-list.xml"), expected);
}

TEST_F(UpdateFolderTest, EmptyFileListIsTinyXmlsEmptyRoot) {
  TiXmlDocument doc;
  doc.LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", "yes"));
  doc.LinkEndChild(new TiXmlElement("Root"));
  EXPECT_EQ(PrintFileList({}), TinyXmlSaved(doc));
  // This pins the literal bytes: a declaration with standalone, then a self-closed Root, each line
  // ending in one LF.
  EXPECT_EQ(PrintFileList({}), "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Root />\n");
}

TEST_F(UpdateFolderTest, DownloadListBytesAreTinyXmlsOwn) {
  for (const Row& row : Texts()) {
    SCOPED_TRACE(row.name);
    // The header values also carry the row's text, so the three Value attributes go through the
    // same escaping.
    const DownloadListHeader header{"http://u/" + row.text, row.text, "2016.5.3 9_7_0"};
    const FileEntryList files = {{row.text, row.text, 7, 1}, {"data\\b.gz", "", 0, 1}};
    // The download list's reference has no declaration, unlike the file list's.
    TiXmlDocument doc;
    auto* root = new TiXmlElement("Root");
    doc.LinkEndChild(root);
    const std::pair<const char*, std::string> values[] = {
        {"UpdateUrl", header.updateUrl}, {"WndName", header.wndName}, {"LogTime", header.logTime}};
    for (const auto& [element, value] : values) {
      auto* e = new TiXmlElement(element);
      e->SetAttribute("Value", value);
      root->LinkEndChild(e);
    }
    for (const FileEntry& f : files) AddFile(root, f.name, f.md5, std::to_string(f.size));
    EXPECT_EQ(PrintDownloadList(header, files), TinyXmlSaved(doc));
  }
}

TEST_F(UpdateFolderTest, DownloadListWithoutFilesKeepsItsHeader) {
  // With no files, the three header elements still print, indented by four spaces, inside an open
  // and closed Root.
  const std::string text = PrintDownloadList({"http://a/", "Launcher", "2016.5.3 9_7_0"}, {});
  EXPECT_EQ(text,
            "<Root>\n"
            "    <UpdateUrl Value=\"http://a/\" />\n"
            "    <WndName Value=\"Launcher\" />\n"
            "    <LogTime Value=\"2016.5.3 9_7_0\" />\n"
            "</Root>\n");
}

}  // namespace
