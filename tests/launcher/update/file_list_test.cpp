/*
 * Tests the file-list code end to end on files in a folder of its own. Lists are written with
 * ListXml and read into a map keyed by lower-cased name or into a list. They are then compared
 * with the installed list, turned into a download list by BuildDownloadList, read back by
 * ReadDownloadList and merged into the client list by SaveTmpClientFileList. The fixture's log_
 * counts what the readers and writers report. Two tests also run CPackageInstaller and
 * scramble::ScrambleXmlBytes, to show that names and lists pass through them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/scramble_key.h"
#include "launcher/archive/package_installer.h"
#include "launcher/update/download_list_builder.h"
#include "launcher/update/fetcher_contract.h"
#include "launcher/update/file_list_compare.h"
#include "launcher/update/file_list_merge.h"
#include "launcher/update/file_list_reader.h"
#include "launcher/update/file_list_writer.h"
#include "platform/path.h"
#include "tests/launcher/update/update_test_support.h"
#include "tests/support/pack_bytes.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;
using update_test::UpdateFolderTest;

struct Item {
  std::string name, md5, size;  // size "-" leaves the attribute out
};

// Writes a list file with the XML declaration. Names and MD5s go in verbatim, so the rows here
// avoid characters XML would need escaped. A size of "-" leaves out the Size attribute.
std::string ListXml(const std::vector<Item>& items) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Root>\n";
  for (const Item& i : items) {
    xml += "  <File FileName=\"" + i.name + "\" MD5=\"" + i.md5 + "\"";
    if (i.size != "-") xml += " Size=\"" + i.size + "\"";
    xml += " />\n";
  }
  return xml + "</Root>\n";
}

std::vector<std::string> Names(const FileEntryList& list) {
  std::vector<std::string> names;
  for (const FileEntry& e : list) names.push_back(e.name);
  return names;
}

// Returns keys in the map's order. The expectations below show this as ascending byte order, so
// '#' names come before "..\\" ones.
std::vector<std::string> Keys(const FileEntryMap& map) {
  std::vector<std::string> keys;
  for (const auto& entry : map) keys.push_back(entry.first);
  return keys;
}

TEST_F(UpdateFolderTest, ReadersLowerCaseNamesAndKeepTheFirstOfEqualNames) {
  WriteFile("list.xml", ListXml({{"..\\Data\\A.PAK", "x", "1"},
                                 {"..\\data\\a.pak", "y", "2"},
                                 {"..\\\xD6\xD0\\B\xCE", "z", "3"},
                                 {"..\\kept", "new", "4"}}));
  // An entry already in the map is not replaced by the file's "..\\kept".
  FileEntryMap map;
  map["..\\kept"] = FileEntry{"..\\kept", "old", 9, 1};
  ASSERT_TRUE(ReadFileListMap("list.xml", map));
  // Reading lower-cases ASCII letters only: "B" becomes "b" while the non-ASCII bytes stay as they
  // are. "..\\Data\\A.PAK" and "..\\data\\a.pak" collapse into one key.
  EXPECT_EQ(Keys(map), (std::vector<std::string>{"..\\data\\a.pak", "..\\kept", "..\\\xD6\xD0\\b\xCE"}));
  EXPECT_EQ(map["..\\data\\a.pak"].md5, "x");  // the first of equal names wins
  EXPECT_EQ(map["..\\data\\a.pak"].name, "..\\data\\a.pak");
  EXPECT_EQ(map["..\\data\\a.pak"].selected, 1);
  EXPECT_EQ(map["..\\kept"].md5, "old");  // already in the map

  // ReadFileList appends after what the list already holds and keeps both equal names, each
  // lower-cased, so list[2] is the second of them, with md5 "y".
  FileEntryList list{{"first", "", 0, 1}};
  ASSERT_TRUE(ReadFileList("list.xml", list));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"first", "..\\data\\a.pak", "..\\data\\a.pak",
                                                   "..\\\xD6\xD0\\b\xCE", "..\\kept"}));
  EXPECT_EQ(list[2].md5, "y");
}

TEST_F(UpdateFolderTest, SizeRule) {
  // The size is read as a leading unsigned decimal: spaces and '+' are skipped and trailing text
  // is ignored, so "12abc" gives 12. No digits, a minus sign before a non-zero value, or more than
  // 32 bits all count 0 and log the raw attribute. A missing or empty attribute counts 0 without a
  // log line.
  struct Row {
    const char* size;  // "-": no attribute
    uint32_t value;
    bool logged;  // no size: counted as 0 and logged, the entry kept
  } rows[] = {
      {"-", 0, false},         {"", 0, false},
      {"abc", 0, true},        {"12abc", 12, false},
      {" 7", 7, false},        {"+8", 8, false},
      {"-0", 0, false},        {"4294967295", 4294967295u, false},
      {"4294967296", 0, true}, {"99999999999999999999999", 0, true},
      {"-1", 0, true},         {"-5x", 0, true},
  };
  std::vector<Item> items;
  // The names "..\\f0" to "..\\f11" tie each entry to its row by index.
  for (size_t i = 0; i < std::size(rows); ++i)
    items.push_back({"..\\f" + std::to_string(i), "m", rows[i].size});
  WriteFile("LauncherCfg/PatchTemp/ClientFileList.xml", ListXml(items));
  FileEntryMap map;
  ASSERT_TRUE(ReadFileListMap("LauncherCfg\\PatchTemp\\ClientFileList.xml", map));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].size);
    auto it = map.find("..\\f" + std::to_string(i));
    ASSERT_NE(it, map.end());
    EXPECT_EQ(it->second.size, rows[i].value);
    EXPECT_EQ(log_.Count(std::string("Size \"") + rows[i].size + "\""), rows[i].logged ? 1 : 0);
  }

  // Every published file is fetched, a bad size counting 0 to the totals.
  log_.Clear();
  // With an empty installed map every entry counts as changed, so all 12 rows go into the download
  // list.
  const DownloadListOutcome outcome =
      BuildDownloadList("LauncherCfg\\PatchTemp\\ClientFileList.xml", {}, {"http://u/", "W", "T"},
                        "LauncherCfg\\PatchTemp\\TmpDownloadList.xml");
  ASSERT_EQ(outcome.result, DownloadListOutcome::Result::kWritten);
  EXPECT_EQ(outcome.count, std::size(rows));
  // Only four rows keep a size: 4294967295 + 12 + 7 + 8 = 4294967322. That is more than 32 bits
  // can hold, so the total is 64-bit.
  EXPECT_EQ(outcome.totalBytes, uint64_t{4294967295u} + 12 + 7 + 8);
  const std::string written = ReadFile("LauncherCfg/PatchTemp/TmpDownloadList.xml");
  // Row 10 is "-1". Its entry is kept with Size 0, and its download name drops the "..\\".
  EXPECT_NE(written.find("FileName=\"f10.gz\" MD5=\"m\" Size=\"0\""), std::string::npos) << written;
}

TEST_F(UpdateFolderTest, EntriesLeavingTheGameRootTakeNoPart) {
  // Two installed entries leave the root. Both are refused on reading, and each is logged with its
  // name.
  WriteFile("LauncherCfg/ClientFileList.xml",
            ListXml({{"..\\ok.pak", "a", "1"}, {"..\\..\\evil.dll", "b", "2"}, {"c:\\evil", "c", "3"}}));
  // Of the published entries, "..\\ok.pak" has a changed MD5 and "..\\new.pak" is new. The other
  // two are refused, so the count is 2 and totalBytes is 1 + 7 = 8.
  WriteFile("LauncherCfg/PatchTemp/ClientFileList.xml", ListXml({{"..\\ok.pak", "a2", "1"},
                                                                 {"#..\\..\\..\\evil.exe", "d", "5"},
                                                                 {"..\\data/../../x", "e", "6"},
                                                                 {"..\\new.pak", "f", "7"}}));
  FileEntryMap client;
  ASSERT_TRUE(ReadFileListMap("LauncherCfg\\ClientFileList.xml", client));
  EXPECT_EQ(Keys(client), std::vector<std::string>{"..\\ok.pak"});
  EXPECT_EQ(log_.Count("refused"), 2);
  EXPECT_EQ(log_.Count("..\\..\\evil.dll"), 1);

  const DownloadListOutcome outcome =
      BuildDownloadList("LauncherCfg\\PatchTemp\\ClientFileList.xml", client, {"http://u/", "W", "T"},
                        "LauncherCfg\\PatchTemp\\TmpDownloadList.xml");
  ASSERT_EQ(outcome.result, DownloadListOutcome::Result::kWritten);
  EXPECT_EQ(outcome.count, 2u);
  EXPECT_EQ(outcome.totalBytes, 8u);
  const std::string written = ReadFile("LauncherCfg/PatchTemp/TmpDownloadList.xml");
  EXPECT_EQ(written.find("evil"), std::string::npos);
  EXPECT_EQ(written.find("x.gz"), std::string::npos);

  // Read back by the commit stage, merged and saved: still nothing outside.
  FileEntryList downloaded;
  ASSERT_TRUE(ReadDownloadList("LauncherCfg\\PatchTemp\\TmpDownloadList.xml", nullptr, &downloaded));
  // The commit turns the downloaded entries back into list names, merges them into the installed
  // map, and writes TmpClientFileList.xml in the folder given.
  ASSERT_TRUE(SaveTmpClientFileList(downloaded, client, "LauncherCfg\\PatchTemp\\"));
  FileEntryMap saved;
  ASSERT_TRUE(ReadFileListMap("LauncherCfg\\PatchTemp\\TmpClientFileList.xml", saved));
  EXPECT_EQ(Keys(saved), (std::vector<std::string>{"..\\new.pak", "..\\ok.pak"}));
}

TEST_F(UpdateFolderTest, GbkNamesWithABackslashSecondByteAreFetchedAndInstalled) {
  // 籠 is 0xBB 0x5C and 昞 0x95 0x5C in GBK.
  const std::vector<Item> published = {{"..\\Data\\\xBB\\\\A.dat", "m1", "5"},
                                       {"#..\\bin\\\xBB\\", "m2", "6"},
                                       {"#..\\bin\\\x95\\\\b.txt", "m3", "7"}};
  WriteFile("LauncherCfg/PatchTemp/ClientFileList.xml", ListXml(published));
  const DownloadListOutcome outcome =
      BuildDownloadList("LauncherCfg\\PatchTemp\\ClientFileList.xml", {}, {"http://u/", "W", "T"},
                        "LauncherCfg\\PatchTemp\\TmpDownloadList.xml");
  ASSERT_EQ(outcome.result, DownloadListOutcome::Result::kWritten);
  EXPECT_EQ(log_.Count("refused"), 0);
  FileEntryList downloaded;
  ASSERT_TRUE(ReadDownloadList("LauncherCfg\\PatchTemp\\TmpDownloadList.xml", nullptr, &downloaded));
  ASSERT_EQ(Names(downloaded), (std::vector<std::string>{"data\\\xBB\\\\a.dat.gz", "#bin\\\xBB\\.gz",
                                                         "#bin\\\x95\\\\b.txt.gz"}));

  // The update files where the downloader program leaves them, then the installer.
  std::vector<_tstringA> items;
  // Each file is written where the downloader would leave it, with its folder created first,
  // because the installer reads its input from there.
  for (const FileEntry& e : downloaded) {
    const std::string native = platform::ToNativePath(fetcher::FetchedFilePath(e.name));
    std::filesystem::create_directories(std::filesystem::path(native).parent_path());
    WriteFile(native, pack_bytes::UpdateFileBytes("content of " + e.md5));
    items.push_back(e.name);
  }
  // The installer fills this empty pack.
  WriteFile("Data.vsk", "");
  CPackageInstaller installer;
  installer.SetBaseFolder("LauncherCfg\\PatchTemp\\");
  std::vector<std::string> messages;
  installer.SetMessageCallback([&messages](const std::string& text) { messages.push_back(text); });
  ASSERT_TRUE(installer.InstallFiles(items));
  // Only the entry without '#' went into the pack, under its list name. The two '#' entries are
  // read back as loose files at the paths checked, with the 0x5C byte kept as part of each name.
  const pack_bytes::Pack pack = pack_bytes::Read("Data.vsk");
  ASSERT_EQ(pack.count, 1u);
  EXPECT_EQ(pack.slots[0].name, "..\\data\\\xBB\\\\a.dat");
  EXPECT_EQ(ReadFile(platform::ToNativePath("\xBB\\")), "content of m2");
  EXPECT_EQ(ReadFile(platform::ToNativePath("\x95\\\\b.txt")), "content of m3");

  // Committed: the client list holds the names as published, lower-cased.
  FileEntryMap client;
  // The saved keys are the names as published, with ASCII lower-cased and with no refusals.
  ASSERT_TRUE(SaveTmpClientFileList(downloaded, client, "LauncherCfg\\PatchTemp\\"));
  FileEntryMap saved;
  ASSERT_TRUE(ReadFileListMap("LauncherCfg\\PatchTemp\\TmpClientFileList.xml", saved));
  EXPECT_EQ(Keys(saved), (std::vector<std::string>{"#..\\bin\\\x95\\\\b.txt", "#..\\bin\\\xBB\\",
                                                   "..\\data\\\xBB\\\\a.dat"}));
}

TEST_F(UpdateFolderTest, UnreadableListsFail) {
  // Every reader fails on every row and leaves its output empty. Only ReadFileListChecked tells a
  // file that will not load apart from one whose root element is not Root.
  struct Row {
    const char* name;
    const char* content;  // null: no file
    ListReadResult result;
  } rows[] = {
      {"missing", nullptr, ListReadResult::kNotLoaded},
      {"malformed", "<Root><File FileName=\"a\"></Root>", ListReadResult::kNotLoaded},
      {"empty", "", ListReadResult::kNotLoaded},
      {"no Root", "<List><File FileName=\"..\\a\" MD5=\"m\" Size=\"1\"/></List>", ListReadResult::kNoRoot},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Removing list.xml first makes the "missing" row start with no file.
    std::remove("list.xml");
    if (r.content) WriteFile("list.xml", r.content);
    FileEntryList list;
    FileEntryMap map;
    EXPECT_EQ(ReadFileListChecked("list.xml", list), r.result);
    EXPECT_FALSE(ReadFileList("list.xml", list));
    EXPECT_FALSE(ReadFileListMap("list.xml", map));
    EXPECT_FALSE(ReadDownloadList("list.xml", nullptr, &list));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(map.empty());
  }
}

TEST_F(UpdateFolderTest, ListWithAByteOrderMarkIsRead) {
  // A UTF-8 byte-order mark before the declaration is skipped.
  WriteFile("list.xml", "\xEF\xBB\xBF" + ListXml({{"..\\a", "m", "1"}}));
  FileEntryMap map;
  ASSERT_TRUE(ReadFileListMap("list.xml", map));
  EXPECT_EQ(Keys(map), std::vector<std::string>{"..\\a"});
}

TEST_F(UpdateFolderTest, ScrambledTwinOfAListIsRead) {
  std::string twin = ListXml({{"..\\a", "m", "1"}});
  scramble::ScrambleXmlBytes(twin);
  // Only the scrambled ".eml" twin exists, yet reading the ".xml" path finds it and unscrambles
  // it.
  WriteFile("LauncherCfg/LauncherFileList.eml", twin);
  FileEntryMap map;
  ASSERT_TRUE(ReadFileListMap("LauncherCfg\\LauncherFileList.xml", map));
  EXPECT_EQ(Keys(map), std::vector<std::string>{"..\\a"});
}

struct CompareRow {
  const char* name;
  std::vector<Item> installed, published;
  std::vector<std::string> changed;
};

TEST_F(UpdateFolderTest, ComparisonByLowerCasedNameAndExactMd5) {
  // Names match after lower-casing, MD5s must match byte for byte, and Size is ignored. Results
  // follow the published order, one per published entry. So a name listed twice and unchanged
  // gives nothing, while a new name listed twice gives two entries.
  const CompareRow rows[] = {
      {"names compared lower-cased", {{"..\\Data\\A.pak", "x", "1"}}, {{"..\\data\\a.pak", "x", "1"}}, {}},
      {"md5 letter case counts", {{"..\\a", "abc", "1"}}, {{"..\\a", "ABC", "1"}}, {"..\\a"}},
      {"sizes are not compared", {{"..\\a", "m", "1"}}, {{"..\\a", "m", "2"}}, {}},
      {"new file", {{"..\\a", "m", "1"}}, {{"..\\a", "m", "1"}, {"..\\b", "m", "1"}}, {"..\\b"}},
      {"missing md5 differs from any", {{"..\\a", "m", "1"}}, {{"..\\a", "", "1"}}, {"..\\a"}},
      {"published order kept",
       {},
       {{"..\\z", "1", "1"}, {"..\\a", "1", "1"}, {"..\\m", "1", "1"}},
       {"..\\z", "..\\a", "..\\m"}},
      {"order differs from the installed one",
       {{"..\\a", "1", "1"}, {"..\\b", "1", "1"}, {"..\\c", "1", "1"}},
       {{"..\\c", "1", "1"}, {"..\\a", "2", "1"}, {"..\\b", "1", "1"}, {"..\\b", "1", "1"}},
       {"..\\a"}},
      {"published skips installed entries",
       {{"..\\a", "1", "1"}, {"..\\b", "1", "1"}, {"..\\c", "1", "1"}, {"..\\d", "1", "1"}},
       {{"..\\a", "1", "1"}, {"..\\c", "x", "1"}, {"..\\d", "1", "1"}, {"..\\e", "1", "1"}},
       {"..\\c", "..\\e"}},
      {"duplicates in the published list both count",
       {},
       {{"..\\a", "1", "1"}, {"..\\A", "2", "1"}},
       {"..\\a", "..\\a"}},
  };
  for (const CompareRow& r : rows) {
    SCOPED_TRACE(r.name);
    WriteFile("installed.xml", ListXml(r.installed));
    WriteFile("published.xml", ListXml(r.published));
    FileEntryMap installed;
    FileEntryList published;
    ASSERT_TRUE(ReadFileListMap("installed.xml", installed));
    ASSERT_TRUE(ReadFileList("published.xml", published));
    // ChangedEntries works on a list in memory and ReadChangedEntries streams the file. Both must
    // give the same names.
    EXPECT_EQ(Names(ChangedEntries(published, installed)), r.changed);
    FileEntryList streamed;
    ASSERT_EQ(ReadChangedEntries("published.xml", installed, streamed), ListReadResult::kRead);
    EXPECT_EQ(Names(streamed), r.changed);
  }
}

TEST_F(UpdateFolderTest, DownloadListCarriesDownloadNamesAndComesBackAsListNames) {
  // In the published list a.pak has a new MD5, x.dll and b.gz are new, and same.pak matches. b.gz
  // has no Size and counts 0, so the count is 3 and totalBytes is 10 + 20 + 0 = 30.
  WriteFile("LauncherCfg/PatchTemp/ClientFileList.xml", ListXml({{"..\\data\\a.pak", "m1", "10"},
                                                                 {"#..\\bin\\x.dll", "m2", "20"},
                                                                 {"..\\same.pak", "s", "5"},
                                                                 {"..\\data\\b.gz", "m3", "-"}}));
  FileEntryMap client;
  client["..\\same.pak"] = FileEntry{"..\\same.pak", "s", 5, 1};
  client["..\\vq\\skip.pak"] = FileEntry{"..\\vq\\skip.pak", "v", 1, 1};
  client["..\\vq2.pak"] = FileEntry{"..\\vq2.pak", "w", 1, 1};
  client["..\\data\\a.pak"] = FileEntry{"..\\data\\a.pak", "old", 1, 1};
  // One entry, "..\\vq\\skip.pak" inside the "vq" folder, is set aside. "..\\vq2.pak" stays, as
  // the saved list below shows.
  EXPECT_EQ(SetAsideEntries(client), 1u);

  // The third argument supplies the header values UpdateUrl, WndName and LogTime, in that order.
  const DownloadListOutcome outcome = BuildDownloadList("LauncherCfg\\PatchTemp\\ClientFileList.xml", client,
                                                        {"http://base/", "Win", "2016.5.3 9_7_0"},
                                                        "LauncherCfg\\PatchTemp\\TmpDownloadList.xml");
  ASSERT_EQ(outcome.result, DownloadListOutcome::Result::kWritten);
  EXPECT_EQ(outcome.count, 3u);
  EXPECT_EQ(outcome.totalBytes, 30u);
  // The download list has no XML declaration. Each file appears under its download name, with '#'
  // kept in front and ".gz" added even to "b.gz".
  EXPECT_EQ(ReadFile("LauncherCfg/PatchTemp/TmpDownloadList.xml"),
            "<Root>\n"
            "    <UpdateUrl Value=\"http://base/\" />\n"
            "    <WndName Value=\"Win\" />\n"
            "    <LogTime Value=\"2016.5.3 9_7_0\" />\n"
            "    <File FileName=\"data\\a.pak.gz\" MD5=\"m1\" Size=\"10\" />\n"
            "    <File FileName=\"#bin\\x.dll.gz\" MD5=\"m2\" Size=\"20\" />\n"
            "    <File FileName=\"data\\b.gz.gz\" MD5=\"m3\" Size=\"0\" />\n"
            "</Root>\n");

  _tstringA url;
  FileEntryList downloaded;
  ASSERT_TRUE(ReadDownloadList("LauncherCfg\\PatchTemp\\TmpDownloadList.xml", &url, &downloaded));
  EXPECT_EQ(url, "http://base/");
  ASSERT_TRUE(SaveTmpClientFileList(downloaded, client, "LauncherCfg\\PatchTemp\\"));
  // The merged list comes out sorted by name with list names restored. The downloaded a.pak
  // replaces the installed one, the set-aside entry is gone, and the untouched installed entries
  // stay.
  EXPECT_EQ(ReadFile("LauncherCfg/PatchTemp/TmpClientFileList.xml"),
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n"
            "<Root>\n"
            "    <File FileName=\"#..\\bin\\x.dll\" MD5=\"m2\" Size=\"20\" />\n"
            "    <File FileName=\"..\\data\\a.pak\" MD5=\"m1\" Size=\"10\" />\n"
            "    <File FileName=\"..\\data\\b.gz\" MD5=\"m3\" Size=\"0\" />\n"
            "    <File FileName=\"..\\same.pak\" MD5=\"s\" Size=\"5\" />\n"
            "    <File FileName=\"..\\vq2.pak\" MD5=\"w\" Size=\"1\" />\n"
            "</Root>\n");
}

TEST_F(UpdateFolderTest, NothingChangedStillWritesTheHeader) {
  WriteFile("published.xml", ListXml({{"..\\a", "m", "1"}}));
  FileEntryMap client{{"..\\a", FileEntry{"..\\a", "m", 1, 1}}};
  // An unchanged file gives a count of 0, but the header is still written, and ReadDownloadList
  // reads the URL from it with no file list asked for.
  const DownloadListOutcome outcome = BuildDownloadList("published.xml", client, {"u", "w", "t"}, "dl.xml");
  ASSERT_EQ(outcome.result, DownloadListOutcome::Result::kWritten);
  EXPECT_EQ(outcome.count, 0u);
  EXPECT_EQ(ReadFile("dl.xml"),
            "<Root>\n    <UpdateUrl Value=\"u\" />\n    <WndName Value=\"w\" />\n    <LogTime Value=\"t\" "
            "/>\n</Root>\n");
  // The earlier value is replaced, which shows the URL was read.
  _tstringA url = "before";
  EXPECT_TRUE(ReadDownloadList("dl.xml", &url, nullptr));
  EXPECT_EQ(url, "u");
}

TEST_F(UpdateFolderTest, DownloadListFailures) {
  FileEntryMap client;
  WriteFile("noroot.xml", "<List/>");
  // A missing list and one whose root is not Root give distinct results, and neither case leaves
  // anything in dl.xml.
  EXPECT_EQ(BuildDownloadList("missing.xml", client, {}, "dl.xml").result,
            DownloadListOutcome::Result::kListNotLoaded);
  EXPECT_EQ(BuildDownloadList("noroot.xml", client, {}, "dl.xml").result,
            DownloadListOutcome::Result::kListHasNoRoot);
  EXPECT_FALSE(testing_support::ReadFile("dl.xml").size());
  WriteFile("ok.xml", ListXml({}));
  // A readable list with an output path in a folder that does not exist gives kWriteFailed.
  EXPECT_EQ(BuildDownloadList("ok.xml", client, {}, "NoSuchFolder\\dl.xml").result,
            DownloadListOutcome::Result::kWriteFailed);

  // A download list without "UpdateUrl" fails only when the URL is asked for.
  WriteFile("nourl.xml", "<Root><File FileName=\"data\\a.gz\" MD5=\"m\" Size=\"1\"/></Root>");
  _tstringA url;
  FileEntryList files;
  // Asking for the URL makes a download list without UpdateUrl fail. With a null URL pointer the
  // files are still read.
  EXPECT_FALSE(ReadDownloadList("nourl.xml", &url, &files));
  EXPECT_TRUE(ReadDownloadList("nourl.xml", nullptr, &files));
  EXPECT_EQ(Names(files), std::vector<std::string>{"data\\a.gz"});
}

TEST_F(UpdateFolderTest, LauncherListTakesSelectedEntriesOnly) {
  // SaveLauncherFileList merges into the launcher map only the changes whose selected field is 1.
  // So a.dll is updated, c.dll is added, b.dll (selected 0) is left out, and keep.dll is kept.
  FileEntryMap launcher{{"..\\launcher\\a.dll", FileEntry{"..\\launcher\\a.dll", "old", 1, 1}},
                        {"..\\launcher\\keep.dll", FileEntry{"..\\launcher\\keep.dll", "k", 2, 1}}};
  const FileEntryList changes = {{"..\\launcher\\a.dll", "new", 3, 1},
                                 {"..\\launcher\\b.dll", "b", 4, 0},
                                 {"..\\launcher\\c.dll", "c", 5, 1}};
  WriteFile("LauncherCfg/placeholder", "");
  // With an empty prefix the list lands at LauncherCfg\\LauncherFileList.xml.
  ASSERT_TRUE(SaveLauncherFileList(changes, launcher, ""));
  FileEntryMap saved;
  ASSERT_TRUE(ReadFileListMap("LauncherCfg\\LauncherFileList.xml", saved));
  EXPECT_EQ(Keys(saved), (std::vector<std::string>{"..\\launcher\\a.dll", "..\\launcher\\c.dll",
                                                   "..\\launcher\\keep.dll"}));
  EXPECT_EQ(saved["..\\launcher\\a.dll"].md5, "new");
  // A save that cannot be made is reported.
  EXPECT_FALSE(SaveLauncherFileList(changes, launcher, "Missing\\"));
  EXPECT_EQ(log_.Count("cannot write"), 1);
}

TEST_F(UpdateFolderTest, SavedListsReadBackUnchanged) {
  FileEntryMap map;
  // GBK names under the "utf-8" declaration, among them ones whose last byte
  // would be a UTF-8 lead byte ("\xB1\xED", "\xCE\xC4").
  const std::string names[] = {"..\\a&b<c>.pak", "..\\q\"uote'.pak", "#..\\\xD6\xD0\\\x95\\x",
                               "..\\&#x41;",     "..\\\xB1\xED",     "..\\\xCE\xC4"};
  uint32_t size = 0;
  // Names are already lower-case so that the keys read back compare equal. They and the MD5s hold
  // XML special characters, and "&#x41;" must come back literally. Sizes step by 1000000000 in
  // uint32_t in the order of names: 1e9 up to 4e9, then they wrap to 705032704 and 1705032704, so
  // values above 2^31 are covered.
  for (const std::string& n : names) map[n] = FileEntry{n, "md5&<" + n, size += 1000000000u, 1};
  ASSERT_TRUE(SaveFileList("saved.xml", map));
  FileEntryMap back;
  ASSERT_TRUE(ReadFileListMap("saved.xml", back));
  ASSERT_EQ(Keys(back), Keys(map));
  for (const auto& [key, entry] : map) {
    EXPECT_EQ(back[key].md5, entry.md5) << key;
    EXPECT_EQ(back[key].size, entry.size) << key;
  }
}

}  // namespace
