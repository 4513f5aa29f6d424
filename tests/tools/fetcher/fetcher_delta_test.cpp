// Files fetched as binary deltas: which files get one, and the downloader
// program building update files from deltas on a real nginx, falling back to
// the whole file whenever the delta cannot give the list's content.
#include <gtest/gtest.h>
#include <zlib.h>

#include "launcher/archive/resource_pack.h"
#include "launcher/update/binary_delta.h"
#include "launcher/update/fetcher_contract.h"
#include "launcher/update/file_list_writer.h"
#include "platform/fs.h"
#include "platform/path.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/fetcher/fetcher_program_env.h"
#include "tools/fetcher/delta_choice.h"

namespace {

using fetcher_test::Content;
using fetcher_test::Md5Hex;
using fetcher_test::ServedFile;
using testing_support::ReadFile;
using testing_support::WriteFile;

// The new content: the old one with a few places changed and a tail added,
// as a rebuilt game file is.
std::string Changed(std::string old, uint32_t seed) {
  // The first change is at byte 1000, then one every fifth of the size: for 300000 bytes that is
  // 1000, 61000, 121000, 181000 and 241000, each raised by 1 + seed.
  for (size_t at = 1000; at < old.size(); at += old.size() / 5)
    old[at] = static_cast<char>(old[at] + 1 + seed);
  // The 3000 appended bytes make a 300000-byte content 303000 bytes long.
  return old + Content(3000, seed + 100);
}

// The content of an update file; empty when it is none.
std::string ContentOf(const std::string& updateFile) {
  // An update file is a 4-byte content size followed by a zlib stream; under 4 bytes there is no
  // size to read.
  if (updateFile.size() < 4) return {};
  uLongf size = 0;
  // Byte 0 ends up least significant: bytes 0x10, 0x27, 0, 0 give 0x2710, which is 10000.
  for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<unsigned char>(updateFile[i]);
  std::string content(size, '\0');
  // uncompress writes at most `size` bytes and sets `size` to what it wrote; any refusal,
  // including a stream longer than the stated size, gives an empty result.
  if (uncompress(reinterpret_cast<Bytef*>(content.data()), &size,
                 reinterpret_cast<const Bytef*>(updateFile.data() + 4), updateFile.size() - 4) != Z_OK)
    return {};
  // Trims when the stream inflated to less than the stated size.
  content.resize(size);
  return content;
}

// The index entry for a delta from `base` to `target`: size and MD5 of both, a name built from the
// two MD5s, and the delta's own size and MD5 for checking the download.
delta_index::Entry IndexEntry(const std::string& base, const std::string& target, const std::string& delta) {
  delta_index::Entry e;
  e.md5 = Md5Hex(target);
  e.size = static_cast<uint32_t>(target.size());
  e.baseMd5 = Md5Hex(base);
  e.baseSize = static_cast<uint32_t>(base.size());
  e.name = delta_index::DeltaName(e.md5, e.baseMd5);
  e.deltaSize = static_cast<uint32_t>(delta.size());
  e.deltaMd5 = Md5Hex(delta);
  return e;
}

TEST(ChooseDeltas, AFileGetsTheDeltaFromWhatTheInstalledListRecords) {
  // MD5 texts of the right length that differ only in letter, enough for matching by text.
  const std::string installedMd5(32, 'a'), otherMd5(32, 'b'), newMd5(32, 'c');
  FileEntryMap installed;
  // Installed names start with "..\" for pack entries and "#..\" for loose files; the rows'
  // download names drop those dots and add ".gz".
  installed["..\\data\\a.pak"] = FileEntry{"..\\data\\a.pak", installedMd5, 1000};
  installed["#..\\bin\\b.dll"] = FileEntry{"#..\\bin\\b.dll", installedMd5, 1000};
  // GBK "門\鐵.txt": trail bytes in the ASCII capitals' range ("T", "F").
  const std::string gbk = "..\\data\\\xE9\x54\\\xE8\x46.txt";
  // The row "GBK name" expects this entry to be found, so the lookup must keep these trail bytes
  // as they are rather than fold them as letters.
  installed[gbk] = FileEntry{gbk, installedMd5, 1000};
  // A delta to `newMd5` from `base`; its MD5 is never checked here because nothing is downloaded.
  const auto entry = [&](const std::string& base, uint32_t baseSize, uint32_t size, uint32_t deltaSize = 10) {
    delta_index::Entry e;
    e.md5 = newMd5;
    e.size = size;
    e.baseMd5 = base;
    e.baseSize = baseSize;
    e.name = delta_index::DeltaName(newMd5, base);
    e.deltaSize = deltaSize;
    e.deltaMd5 = std::string(32, 'd');
    return e;
  };
  // A content of kMaxDeltaSpan bytes, used by the last row as both the listed size and the delta's
  // new size.
  const auto beyondBound = static_cast<uint32_t>(binary_delta::kMaxDeltaSpan);
  // Each row is one list item with its index entries, the size the list gives it, and whether a
  // delta must be chosen; in "pack entry" only the second entry starts from the installed content.
  const struct {
    const char* row;
    std::string downloadName;
    std::vector<delta_index::Entry> deltas;
    uint32_t listSize;
    bool chosen;
  } rows[] = {
      {"pack entry",
       "data\\a.pak.gz",
       {entry(otherMd5, 1000, 2000), entry(installedMd5, 1000, 2000)},
       2000,
       true},
      {"loose file", "#bin\\b.dll.gz", {entry(installedMd5, 1000, 2000)}, 2000, true},
      {"GBK name", "data\\\xE9\x54\\\xE8\x46.txt.gz", {entry(installedMd5, 1000, 2000)}, 2000, true},
      {"not installed", "data\\new.pak.gz", {entry(installedMd5, 1000, 2000)}, 2000, false},
      {"only from other contents", "data\\a.pak.gz", {entry(otherMd5, 1000, 2000)}, 2000, false},
      {"base of another size", "data\\a.pak.gz", {entry(installedMd5, 999, 2000)}, 2000, false},
      {"new content of another size", "data\\a.pak.gz", {entry(installedMd5, 1000, 2001)}, 2000, false},
      {"delta larger than any whole file",
       "data\\a.pak.gz",
       {entry(installedMd5, 1000, 2000, 1u << 30)},
       2000,
       false},
      {"over the memory bound",
       "data\\a.pak.gz",
       {entry(installedMd5, 1000, beyondBound)},
       beyondBound,
       false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.row);
    const uint32_t size = row.listSize;
    FetchList list;
    // The capital "Patch" comes back lowercase in the expected URL below.
    list.baseUrl = "http://127.0.0.1:1/Patch";
    list.items.push_back(
        {row.downloadName, newMd5, size, "", fetcher::FetchedFilePath(row.downloadName), ""});
    // Through the reader, which keeps the rules an index must follow.
    delta_index::Index index;
    // Every row's index passes the reader; the refusals below come from ChooseDeltas alone.
    ASSERT_TRUE(delta_index::Parse(delta_index::Print(row.deltas), index));
    // One optional choice per list item; empty where the file is to be fetched whole.
    const auto choices = ChooseDeltas(list, index, installed);
    ASSERT_EQ(choices.size(), 1u);
    ASSERT_EQ(choices[0].has_value(), row.chosen);
    if (!row.chosen) continue;
    EXPECT_EQ(choices[0]->entry.baseMd5, installedMd5);
    // The delta's URL is the lowercased base, "/xclient_unpack/" and the entry's name.
    EXPECT_EQ(choices[0]->url, "http://127.0.0.1:1/patch/xclient_unpack/" + choices[0]->entry.name);
    // The delta is kept beside the target with ".delta.part" added.
    EXPECT_EQ(choices[0]->part, list.items[0].target + ".delta.part");
  }
}

// What is installed before the download: one file as a pack entry or loose.
enum class Where { kPack, kLoose };
// What goes wrong with the delta; or it is here already, whole.
enum class Fault { kNone, kBaseDamaged, kBaseMissing, kDeltaCorrupted, kDeltaMissing, kDeltaHere };

// A parameter row; `name` also names the test instance.
struct DeltaRow {
  const char* name;
  Where where;
  Fault fault;
};

// The installed list, the index entries and the delta bytes by download name build up across calls
// within one test.
class DeltaFetch : public fetcher_test::FetcherProgramTest, public ::testing::WithParamInterface<DeltaRow> {
 protected:
  // "/slow/" serves www/ again at 64 KiB/s, slow enough for the killed-download test to stop the
  // program mid-delta.
  DeltaFetch() : nginx_("location /slow/ { alias www/; limit_rate 64k; }\n") {}

  void SetUp() override {
    // A failed assertion here returns before the base SetUp, so the program is not prepared
    // without a server.
    ASSERT_TRUE(nginx_.running());
    FetcherProgramTest::SetUp();
  }

  // Puts `bytes` where the installer would put `listName`'s content.
  void Place(const std::string& listName, const std::string& bytes, Where where) {
    if (where == Where::kLoose) {
      // substr(8) drops the eight characters of "#..\bin\", so "#..\bin\b.dll" is written as
      // "b.dll" in the current folder.
      WriteFile(listName.substr(8), bytes);  // "#..\\bin\\" is the launcher folder
      return;
    }
    // OpenPack needs Data.vsk to exist; an empty one is made only when none is there, so earlier
    // entries stay.
    if (!platform::fs::IsFile("Data.vsk")) WriteFile("Data.vsk", "");
    ResourcePack pack;
    ASSERT_TRUE(pack.OpenPack(0));
    ASSERT_TRUE(pack.LoadDirectory());
    // The pack stores the zlib stream without the 4-byte size; the content size is passed beside
    // it.
    const std::string stored = fetcher_test::UpdateFile(bytes).substr(4);
    ASSERT_TRUE(pack.UpdateEntry(listName, stored.data(), static_cast<uint32_t>(stored.size()),
                                 static_cast<uint32_t>(bytes.size())));
    ASSERT_TRUE(pack.ClosePack());
  }
  // Records `content` as installed for `listName`.
  void Record(const std::string& listName, const std::string& content) {
    // The list records the content given here, whatever bytes were placed, which is how the
    // damaged and missing rows differ from what is installed.
    installed_[listName] = FileEntry{listName, Md5Hex(content), static_cast<uint32_t>(content.size())};
    ASSERT_TRUE(SaveFileList("LauncherCfg\\ClientFileList.xml", installed_));
  }

  // Publishes `target` whole and as a delta from `base`; the index goes
  // where the launcher leaves it.
  ServedFile Publish(const std::string& downloadName, const std::string& base, const std::string& target,
                     std::string* deltaUrlPath = nullptr) {
    // The whole update file is always published, so every fault can fall back to it.
    ServedFile file{downloadName, target, fetcher_test::UpdateFile(target)};
    nginx_.Put(file.urlPath().substr(1), file.file);
    // Make gives nothing on failure; the expectation then fails and an empty delta is recorded in
    // its place.
    const std::optional<std::string> delta = binary_delta::Make(base, target, 19);
    EXPECT_TRUE(delta.has_value());
    entries_.push_back(IndexEntry(base, target, delta.value_or("")));
    delta_[downloadName] = delta.value_or("");
    // The index is rewritten whole on each call, with every entry published so far.
    WriteFile("LauncherCfg/PatchTemp/DeltaIndex.xml", delta_index::Print(entries_));
    // The same path form ChooseDeltas builds the URL from.
    if (deltaUrlPath) *deltaUrlPath = "/xclient_unpack/" + entries_.back().name;
    return file;
  }

  // One status text per request nginx logged for `urlPath`.
  std::vector<std::string> Requests(const std::string& urlPath) {
    return fetcher_test::Requests(nginx_.AccessLog(), urlPath);
  }
  // The program's log is named after the run's stamp from the download list.
  std::string Log() {
    return ReadFile(std::string("LauncherCfg/PatchTemp/Fetcher ") + fetcher_test::kLogTime + ".log");
  }

  testing_support::NginxServer nginx_;
  FileEntryMap installed_;
  std::vector<delta_index::Entry> entries_;
  std::map<std::string, std::string> delta_;
};

TEST_P(DeltaFetch, EveryCaseEndsInTheListsContent) {
  const DeltaRow& row = GetParam();
  const bool loose = row.where == Where::kLoose;
  const std::string listName = loose ? "#..\\bin\\b.dll" : "..\\data\\a.pak";
  const std::string downloadName = loose ? "#bin\\b.dll.gz" : "data\\a.pak.gz";
  // 300000 bytes of base; traced through Changed, the target is 303000.
  const std::string base = Content(300000, 1), target = Changed(base, 2);
  std::string installedBytes = base;
  // One bit flipped in what is installed while the list still records `base`, so the base no
  // longer has the recorded MD5.
  if (row.fault == Fault::kBaseDamaged) installedBytes[5000] ^= 1;
  // Missing: the pack holds another entry, the list saying otherwise.
  const std::string placedName = row.fault == Fault::kBaseMissing ? "..\\data\\other.pak" : listName;
  ASSERT_NO_FATAL_FAILURE(Place(placedName, installedBytes, row.where));
  ASSERT_NO_FATAL_FAILURE(Record(listName, base));
  std::string deltaUrl;
  const ServedFile file = Publish(downloadName, base, target, &deltaUrl);
  // Flips bit 6 of the middle byte of the served delta; the index keeps the good delta's size and
  // MD5.
  if (row.fault == Fault::kDeltaCorrupted) {
    std::string corrupt = delta_[downloadName];
    corrupt[corrupt.size() / 2] ^= 0x40;
    nginx_.Put(deltaUrl.substr(1), corrupt);
  } else if (row.fault == Fault::kDeltaHere) {
    // Left by a run killed while applying it, or brought by a package.
    WriteFile(file.path() + ".delta.part", delta_[downloadName]);
  } else if (row.fault != Fault::kDeltaMissing) {
    // Only kDeltaMissing leaves the delta unserved, so nginx answers its request with 404.
    nginx_.Put(deltaUrl.substr(1), delta_[downloadName]);
  }
  WriteList(nginx_.Url("/"), {file});

  ASSERT_NO_FATAL_FAILURE(StartDownload());
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(launcher_.reports().back().message, static_cast<uint32_t>(FM_DOWNLOAD_DONE));
  EXPECT_EQ(launcher_.Names(FM_MD5_OK), std::vector<std::string>{downloadName});
  // Whether built from a delta or fetched whole, the update file must inflate to the target.
  EXPECT_EQ(ContentOf(ReadFile(file.path())), target);
  EXPECT_FALSE(platform::fs::Exists(platform::FromNativePath(file.path() + ".part")));
  EXPECT_FALSE(platform::fs::Exists(platform::FromNativePath(file.path() + ".delta.part")));
  // The launcher's count ends at the update file, however it was made.
  EXPECT_EQ(launcher_.CountedBytes(),
            static_cast<int64_t>(platform::fs::FileSize(platform::FromNativePath(file.path()))));

  const std::string log = Log();
  // With no fault the delta is fetched once; with it already on disk it is not fetched at all; in
  // both the whole file is never asked for.
  if (row.fault == Fault::kNone || row.fault == Fault::kDeltaHere) {
    EXPECT_EQ(Requests(deltaUrl),
              row.fault == Fault::kNone ? std::vector<std::string>{"200"} : std::vector<std::string>{});
    EXPECT_TRUE(Requests(file.urlPath()).empty());
    EXPECT_EQ(log.find("no delta ("), std::string::npos);
  } else {
    // A base that is not there at all is known before the delta is asked for.
    const std::vector<std::string> asked = row.fault == Fault::kBaseMissing ? std::vector<std::string>{}
                                           : row.fault == Fault::kDeltaMissing
                                               ? std::vector<std::string>{"404"}
                                               : std::vector<std::string>{"200"};
    // A damaged base is found only after the delta has come, and a corrupted delta only once it is
    // here, so both show one 200 for the delta.
    EXPECT_EQ(Requests(deltaUrl), asked);
    EXPECT_EQ(Requests(file.urlPath()), std::vector<std::string>{"200"});
    // Said once, with why.
    const size_t said = log.find("no delta (");
    EXPECT_NE(said, std::string::npos) << log;
    // The second search starts past the first match; finding nothing there means the note appeared
    // once.
    EXPECT_EQ(log.find("no delta (", said + 1), std::string::npos);
  }
}

// Each instance is named by its row's name, e.g.
// DeltaFetch.EveryCaseEndsInTheListsContent/PackBase.
INSTANTIATE_TEST_SUITE_P(Rows, DeltaFetch,
                         ::testing::Values(DeltaRow{"PackBase", Where::kPack, Fault::kNone},
                                           DeltaRow{"LooseBase", Where::kLoose, Fault::kNone},
                                           DeltaRow{"PackBaseDamaged", Where::kPack, Fault::kBaseDamaged},
                                           DeltaRow{"LooseBaseDamaged", Where::kLoose, Fault::kBaseDamaged},
                                           DeltaRow{"PackEntryMissing", Where::kPack, Fault::kBaseMissing},
                                           DeltaRow{"DeltaCorrupted", Where::kPack, Fault::kDeltaCorrupted},
                                           DeltaRow{"DeltaMissing", Where::kLoose, Fault::kDeltaMissing},
                                           DeltaRow{"DeltaAlreadyHere", Where::kPack, Fault::kDeltaHere}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeltaFetch, AKilledDeltaDownloadIsResumedByTheNextRun) {
  // Half the content new: a delta large enough to be caught on its way.
  const std::string base = Content(400000, 3);
  // The first 200000 bytes are kept and 300000 new ones follow, 500000 in all, so the delta has to
  // carry much new content.
  const std::string target = base.substr(0, 200000) + Content(300000, 4);
  ASSERT_NO_FATAL_FAILURE(Place("..\\data\\a.pak", base, Where::kPack));
  ASSERT_NO_FATAL_FAILURE(Record("..\\data\\a.pak", base));
  std::string deltaUrl;
  const ServedFile file = Publish("data\\a.pak.gz", base, target, &deltaUrl);
  nginx_.Put(deltaUrl.substr(1), delta_["data\\a.pak.gz"]);
  const std::string deltaPart = file.path() + ".delta.part";
  // Through "/slow/" the delta arrives at 64 KiB/s: 50000 bytes take under a second, well inside
  // the 10-second wait.
  WriteList(nginx_.Url("/slow/"), {file});
  ASSERT_NO_FATAL_FAILURE(StartDownload());
  ASSERT_TRUE(platform::PumpMessagesUntil(
      [&] { return platform::fs::FileSize(platform::FromNativePath(deltaPart)) > 50000; }, 10000));
  // Killed mid-delta, the program leaves its ".delta.part" behind for the next run.
  process_.Kill();
  int code = 0;
  process_.WaitForExit(5000, &code);
  const int64_t held = platform::fs::FileSize(platform::FromNativePath(deltaPart));
  // Less than the whole delta held, so the first run really was cut short.
  EXPECT_LT(held, static_cast<int64_t>(delta_["data\\a.pak.gz"].size()));

  launcher_.Clear();
  // The second run reads from the unthrottled root.
  WriteList(nginx_.Url("/"), {file});
  ASSERT_NO_FATAL_FAILURE(StartDownload());
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(launcher_.reports().back().message, static_cast<uint32_t>(FM_DOWNLOAD_DONE));
  EXPECT_EQ(ContentOf(ReadFile(file.path())), target);
  // Only the rest of the delta came; the whole file never did.
  EXPECT_EQ(Requests(deltaUrl), std::vector<std::string>{"206"});
  EXPECT_TRUE(Requests(file.urlPath()).empty());
  // Neither run fetched the whole file, at either path.
  EXPECT_TRUE(Requests("/slow" + file.urlPath()).empty());
}

}  // namespace
