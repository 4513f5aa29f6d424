// The installation stage on a launcher folder of its own: the downloaded
// update files go into the packs and the folder, then the client list, the
// installed configuration and the installed version are committed (or not).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "launcher/update/file_list_reader.h"
#include "platform/fs.h"
#include "platform/message_box.h"
#include "tests/launcher/update/engine_test_support.h"
#include "tests/support/pack_bytes.h"

namespace {

using engine_test::InstallClient;
using engine_test::PublishedCfg;
using testing_support::ReadFile;
using testing_support::WriteFile;

// The two slots crafted in SetUp sit at this offset and 64 bytes past it, so their data never
// overlap.
constexpr uint32_t kDataStart = pack_bytes::kDataStart;
// The number given to PublishedCfg both for the staged configuration and for every expected
// installed one, so a byte-for-byte match shows the staged file was copied in.
constexpr int kPublishedInner = 7;
// SetUp asserts that the engine reports this version after CheckNeedUpdate, and every row that
// commits no version expects it again afterwards.
constexpr char kInstalledVersion[] = "2016.05.03";
// The version the engine must report once an install has committed the published configuration.
constexpr char kPublishedVersion[] = "2016.06.01";
// "保存版本号错误" and "错误", as GBK bytes.
constexpr char kSaveVersionFailed[] = "\xB1\xA3\xB4\xE6\xB0\xE6\xB1\xBE\xBA\xC5\xB4\xED\xCE\xF3";
// The caption paired with kSaveVersionFailed; only the PublishedConfigGone row expects that box.
constexpr char kErrorCaption[] = "\xB4\xED\xCE\xF3";

// One update file: a backslash name that may start with '#' and ends in ".gz", and the plain
// content that PutDownloads wraps with UpdateFileBytes.
struct Download {
  std::string name;  // as in the download list
  std::string content;
};

// Turns download names into paths WriteFile takes, e.g. "data\\new.pak" becomes "data/new.pak".
std::string NativeName(std::string name) {
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

// The update file of a download name lies in "PatchTemp" without "#" and
// without its trailing ".gz".
std::string UpdateFilePath(std::string name) {
  // For example "#bin\\readme.txt.gz" loses its '#' here, then its ".gz" below, and ends as
  // "LauncherCfg/PatchTemp/bin/readme.txt".
  if (name[0] == '#') name.erase(0, 1);
  // Only a trailing ".gz" that follows at least one character is cut, so "data\\x.gzip.pak.gz"
  // becomes "data\\x.gzip.pak", and a bare ".gz" stays as it is.
  if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0) name.resize(name.size() - 3);
  return "LauncherCfg/PatchTemp/" + NativeName(name);
}

// Maps each slot that LiveSlots returns to its stored bytes; if two slots share a name, the later
// one wins. The tests compare these bytes with pack_bytes::Compressed output, not with plain text.
std::map<std::string, std::string> LivePackEntries(const std::string& pack) {
  std::map<std::string, std::string> entries;
  const pack_bytes::Pack read = pack_bytes::Read(pack);
  for (const pack_bytes::Slot& slot : pack_bytes::LiveSlots(read))
    entries[slot.name] = pack_bytes::Data(pack, slot);
  return entries;
}

// The update files and the download list naming them.
void PutDownloads(const std::vector<Download>& downloads) {
  // The list header; each File entry appended below gets the MD5 text "new" plus its 1-based
  // position, which the tests then look for in the installed client list.
  std::string list =
      "<Root><UpdateUrl Value=\"http://t/\"/><WndName Value=\"Launcher Window\"/><LogTime Value=\"x\"/>";
  int n = 0;
  for (const Download& d : downloads) {
    // The file on disk holds the UpdateFileBytes form, while the Size attribute gives the plain
    // content's length; e.g. "brand new" is listed with Size="9".
    WriteFile(UpdateFilePath(d.name), pack_bytes::UpdateFileBytes(d.content));
    list += "<File FileName=\"" + d.name + "\" MD5=\"new" + std::to_string(++n) + "\" Size=\"" +
            std::to_string(d.content.size()) + "\"/>";
  }
  // The list is written even for an empty download set, so NothingToInstall still finds a valid
  // list with no File entries.
  WriteFile("LauncherCfg/PatchTemp/TmpDownloadList.xml", list + "</Root>");
}

// Each test starts from an installed client, a staged published configuration, a Data.vsk holding
// old.pak and same.pak, and an engine that has already read its local version. Only then can an
// install stage run.
class InstallTest : public engine_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    InstallClient("1", "http://t/", "http://n/");
    // Snapshots are taken before any stage runs, so failure rows can check that the configuration
    // and the list are unchanged byte for byte.
    installedCfg_ = ReadFile("LauncherCfg/NewUpdateCfg.xml");
    installedList_ = ReadFile("LauncherCfg/ClientFileList.xml");
    // The staged configuration that a commit copies over LauncherCfg/NewUpdateCfg.xml.
    WriteFile("LauncherCfg/PatchTemp/NewUpdateCfg.xml", PublishedCfg(kPublishedInner));
    // Data.vsk with the installed old.pak and same.pak.
    pack_bytes::Craft("Data.vsk",
                      {{"..\\data\\old.pak", kDataStart, pack_bytes::Compressed("OLD"), 3},
                       {"..\\data\\same.pak", kDataStart + 64, pack_bytes::Compressed("SAME"), 4}});
    // Init must succeed before CheckNeedUpdate; the ASSERTs stop SetUp early and skip the test
    // body.
    ASSERT_TRUE(Init());
    // Starts as true so that the assertion below proves CheckNeedUpdate set it to false.
    bool parseFailed = true;
    engine_->CheckNeedUpdate(parseFailed);
    ASSERT_FALSE(parseFailed);
    ASSERT_EQ(engine_->GetLocalVersion(), kInstalledVersion);
  }

  // Pumps messages for up to 20000 ms until a message has arrived and no stage thread is left.
  // This way the checks that follow see the files of a finished stage, not of one still writing.
  void RunInstall() {
    ASSERT_TRUE(engine_->StartStage(&CUpdateModule::InstallClientFilesThread));
    ASSERT_TRUE(platform::PumpMessagesUntil(
        [this] { return !received_.empty() && engine_->LiveStageThreads() == 0; }, 20000));
  }

  std::vector<std::pair<std::string, std::string>> Boxes() {
    // The handler can run on the stage thread, so the copy is taken under the same mutex the
    // handler locks.
    std::lock_guard<std::mutex> lock(boxMutex_);
    return boxes_;
  }

  // The installed client list as its names and MD5 texts.
  static std::map<std::string, std::string> InstalledList() {
    FileEntryMap map;
    // ReadFileListMap is given a backslash path; a read failure is recorded and an empty map is
    // returned.
    EXPECT_TRUE(ReadFileListMap("LauncherCfg\\ClientFileList.xml", map));
    std::map<std::string, std::string> names;
    for (const auto& [name, entry] : map) names[name] = entry.md5;
    return names;
  }

  std::string installedCfg_;
  std::string installedList_;
  // boxMutex_ and boxes_ are declared before boxHandler_, so they are built before the handler and
  // destroyed after it. The handler therefore never locks a destroyed mutex.
  std::mutex boxMutex_;
  std::vector<std::pair<std::string, std::string>> boxes_;
  // Answers Ok to every message box while the fixture lives, recording its text and title instead
  // of showing anything.
  platform::ScopedMessageBoxHandler boxHandler_{[this](const platform::MessageBoxRequest& box) {
    std::lock_guard<std::mutex> lock(boxMutex_);
    boxes_.emplace_back(box.text, box.title);
    return platform::MessageBoxAnswer::Ok;
  }};
};

TEST_F(InstallTest, InstallsIntoPacksAndFolderThenCommitsTheNewState) {
  // old.pak replaces an existing pack entry, new.pak adds one, and the '#' name is a loose file
  // written into the folder instead of the pack.
  PutDownloads({{"data\\old.pak.gz", "old, updated"},
                {"data\\new.pak.gz", "brand new"},
                // ".gz" inside a client file's own name stays in it.
                {"data\\x.gzip.pak.gz", "gz inside"},
                {"#bin\\readme.txt.gz", "loose text"}});
  RunInstall();

  // Exactly one message is expected, with no failure message before or after it.
  EXPECT_EQ(received_, (std::vector<uint32_t>{LM_INSTALL_DONE}));
  EXPECT_TRUE(Boxes().empty());
  // same.pak, which was not downloaded, keeps its old data; every pack key gains a "..\\" prefix
  // in front of the download name.
  const std::map<std::string, std::string> expectedPack{
      {"..\\data\\old.pak", pack_bytes::Compressed("old, updated")},
      {"..\\data\\new.pak", pack_bytes::Compressed("brand new")},
      {"..\\data\\same.pak", pack_bytes::Compressed("SAME")},
      {"..\\data\\x.gzip.pak", pack_bytes::Compressed("gz inside")}};
  EXPECT_EQ(LivePackEntries("Data.vsk"), expectedPack);
  // The loose file "#bin\\readme.txt" is found at "readme.txt" in the working folder.
  EXPECT_EQ(ReadFile("readme.txt"), "loose text");

  // MD5 texts follow download order (new1 to new4); same.pak keeps the "s" of the installed list,
  // and the loose file's key keeps its '#' before "..\\".
  const std::map<std::string, std::string> expectedList{{"#..\\bin\\readme.txt", "new4"},
                                                        {"..\\data\\new.pak", "new2"},
                                                        {"..\\data\\old.pak", "new1"},
                                                        {"..\\data\\same.pak", "s"},
                                                        {"..\\data\\x.gzip.pak", "new3"}};
  EXPECT_EQ(InstalledList(), expectedList);
  EXPECT_EQ(ReadFile("LauncherCfg/NewUpdateCfg.xml"), PublishedCfg(kPublishedInner));
  EXPECT_EQ(engine_->GetLocalVersion(), kPublishedVersion);
  // The commit leaves no file of its own behind.
  std::vector<std::string> cfgFiles;
  // Only regular files are collected, so the PatchTemp folder itself is not counted.
  for (const auto& e : std::filesystem::directory_iterator("LauncherCfg"))
    if (e.is_regular_file()) cfgFiles.push_back(e.path().filename().string());
  std::sort(cfgFiles.begin(), cfgFiles.end());
  // Exactly the three lists remain, so no lock file and no temporary list is left after the
  // commit.
  EXPECT_EQ(cfgFiles,
            (std::vector<std::string>{"ClientFileList.xml", "LauncherFileList.xml", "NewUpdateCfg.xml"}));
}

// What the commit does with the lock, read-only files and a replaced launcher.
struct CommitCase {
  const char* name;
  // Runs after PutDownloads and before the install, so it can change or remove what SetUp and
  // PutDownloads staged.
  std::function<void()> arrange;
  std::vector<Download> downloads;
  // Whether NewUpdateCfg.xml ends up equal to the published configuration.
  bool cfgReplaced;
  // Whether the download names with their "newN" MD5 texts are merged into the installed client
  // list.
  bool listReplaced;
  bool versionCommitted;
  // Whether the only message box expected is the save-version error.
  bool saveVersionBox;
};

// Lets gtest print a failing row by its name instead of as raw bytes.
void PrintTo(const CommitCase& c, std::ostream* os) { *os << c.name; }

const std::vector<Download> kOnePack{{"data\\new.pak.gz", "brand new"}};

// With a lock file, or with a launcher.exe download, the configuration is kept. Only the
// LauncherReplaced row also keeps the old version. With the published configuration gone, the
// version still changes but a box appears.
const CommitCase kCommitCases[] = {
    {"Plain", [] {}, kOnePack, true, true, true, false},
    {"Locked", [] { WriteFile("LauncherCfg/NewUpdateCfg.lock", ""); }, kOnePack, false, true, true, false},
    {"ReadOnlyConfig", [] { ASSERT_TRUE(platform::fs::SetReadOnly("LauncherCfg\\NewUpdateCfg.xml", true)); },
     kOnePack, true, true, true, false},
    {"ReadOnlyConfigLocked",
     [] {
       WriteFile("LauncherCfg/NewUpdateCfg.lock", "");
       ASSERT_TRUE(platform::fs::SetReadOnly("LauncherCfg\\NewUpdateCfg.xml", true));
     },
     kOnePack, false, true, true, false},
    // The restarted launcher commits the configuration.
    {"LauncherReplaced",
     [] {},
     {{"data\\new.pak.gz", "brand new"}, {"#bin\\launcher.exe.gz", "new launcher"}},
     false,
     true,
     false,
     false},
    {"PublishedConfigGone", [] { std::filesystem::remove("LauncherCfg/PatchTemp/NewUpdateCfg.xml"); },
     kOnePack, false, true, true, true},
    {"ReadOnlyClientList",
     [] { ASSERT_TRUE(platform::fs::SetReadOnly("LauncherCfg\\ClientFileList.xml", true)); }, kOnePack, true,
     false, true, false},
    {"NothingToInstall", [] {}, {}, true, true, true, false},
};

// Reuses InstallTest's SetUp, so each row starts from the same installed client and pack.
class CommitTest : public InstallTest, public ::testing::WithParamInterface<CommitCase> {};

TEST_P(CommitTest, CommitsWhatTheRulesAllow) {
  const CommitCase& c = GetParam();
  PutDownloads(c.downloads);
  // arrange runs after PutDownloads, so PublishedConfigGone can delete the configuration SetUp
  // staged.
  c.arrange();
  // Read after arrange, so the read-only rows are seen as read-only.
  const bool cfgWasReadOnly = platform::fs::IsReadOnly("LauncherCfg\\NewUpdateCfg.xml");
  RunInstall();

  EXPECT_EQ(received_, (std::vector<uint32_t>{LM_INSTALL_DONE}));
  EXPECT_EQ(ReadFile("LauncherCfg/NewUpdateCfg.xml"),
            c.cfgReplaced ? PublishedCfg(kPublishedInner) : installedCfg_);
  // A replaced configuration is writable; a kept one keeps its attribute.
  EXPECT_EQ(platform::fs::IsReadOnly("LauncherCfg\\NewUpdateCfg.xml"), !c.cfgReplaced && cfgWasReadOnly);
  EXPECT_EQ(engine_->GetLocalVersion(), c.versionCommitted ? kPublishedVersion : kInstalledVersion);

  // The installed list from InstallClient, with the MD5 texts "o" and "s".
  std::map<std::string, std::string> expectedList{{"..\\data\\old.pak", "o"}, {"..\\data\\same.pak", "s"}};
  if (c.listReplaced)
    for (size_t i = 0; i < c.downloads.size(); ++i) {
      const std::string& name = c.downloads[i].name;
      // Every download name is assumed to end in ".gz". For example "#bin\\launcher.exe.gz"
      // becomes "#..\\bin\\launcher.exe", and "data\\new.pak.gz" becomes "..\\data\\new.pak".
      const std::string key = name[0] == '#' ? "#..\\" + name.substr(1, name.size() - 4)
                                             : "..\\" + name.substr(0, name.size() - 3);
      // The same 1-based numbering PutDownloads used for the MD5 attribute.
      expectedList[key] = "new" + std::to_string(i + 1);
    }
  EXPECT_EQ(InstalledList(), expectedList);

  using Box = std::pair<std::string, std::string>;
  std::vector<Box> expectedBoxes;
  if (c.saveVersionBox) expectedBoxes.emplace_back(kSaveVersionFailed, kErrorCaption);
  EXPECT_EQ(Boxes(), expectedBoxes);
  // new.pak reaches the pack whenever there was a download, even in rows where the configuration
  // or version is not committed.
  EXPECT_EQ(LivePackEntries("Data.vsk").count("..\\data\\new.pak"), c.downloads.empty() ? 0u : 1u);
}

// The row names become test names, so each must contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, CommitTest, ::testing::ValuesIn(kCommitCases),
                         [](const ::testing::TestParamInfo<CommitCase>& info) { return info.param.name; });

// Failures that end the stage with LM_INSTALL_FAILED: nothing is committed.
// A file that cannot be placed is known before the first write, so the pack
// keeps its old entries; what was written before a later failure stays.
struct FailureCase {
  const char* name;
  std::function<void()> arrange;
  // Whether new.pak was already in the pack when the stage failed.
  bool packWritten;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

const FailureCase kFailureCases[] = {
    // A loose file whose place is taken by a folder cannot be written.
    {"LooseFileNotWritable",
     [] {
       // Replaces the list written by the test with one that also names the loose "#bin\\sub.gz";
       // the folder created below then takes that file's place.
       PutDownloads({{"data\\new.pak.gz", "brand new"}, {"#bin\\sub.gz", "x"}});
       std::filesystem::create_directory("sub");
     },
     false},
    {"DownloadListMissing", [] { std::filesystem::remove("LauncherCfg/PatchTemp/TmpDownloadList.xml"); },
     false},
    {"DownloadListBroken", [] { WriteFile("LauncherCfg/PatchTemp/TmpDownloadList.xml", "<Root><File"); },
     false},
    {"MergedListNotWritable",
     [] { std::filesystem::create_directories("LauncherCfg/PatchTemp/TmpClientFileList.xml/x"); }, true},
};

class InstallFailureTest : public InstallTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(InstallFailureTest, NothingIsCommitted) {
  // Staged first, so that arrange can overwrite, break or remove the list.
  PutDownloads(kOnePack);
  GetParam().arrange();
  RunInstall();

  EXPECT_EQ(received_, (std::vector<uint32_t>{LM_INSTALL_FAILED}));
  EXPECT_EQ(ReadFile("LauncherCfg/NewUpdateCfg.xml"), installedCfg_);
  EXPECT_EQ(ReadFile("LauncherCfg/ClientFileList.xml"), installedList_);
  EXPECT_EQ(engine_->GetLocalVersion(), kInstalledVersion);
  // A failed stage does not take back pack writes that were already made.
  EXPECT_EQ(LivePackEntries("Data.vsk").count("..\\data\\new.pak"), GetParam().packWritten ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Rows, InstallFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
