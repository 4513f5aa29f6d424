// The downloader's logic without the network: the checks of update files
// (streaming and whole), URLs and names from the list, the speed limit and
// its settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>

#include "tests/support/temp_dir.h"
#include "tests/tools/fetcher/fetcher_test_env.h"
#include "tools/fetcher/fetch_list.h"
#include "tools/fetcher/fetcher_settings.h"
#include "tools/fetcher/speed_limit.h"
#include "tools/fetcher/transfer_bounds.h"
#include "tools/fetcher/update_file_verifier.h"
#include "tools/fetcher/verify_worker.h"
#include "tools/fetcher/whole_update_file_check.h"

namespace {

using fetcher_test::Content;
using fetcher_test::Md5Hex;
using fetcher_test::UpdateFile;
using Result = UpdateFileVerifier::Result;

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

TEST(UpdateFileVerifier, ChecksTheContentWhateverThePieces) {
  const std::string content = Content(300000, 7);
  const std::string good = UpdateFile(content);
  std::string wrongSize = good;
  wrongSize[0] = static_cast<char>(wrongSize[0] + 1);
  std::string flipped = good;
  flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x40);
  struct Row {
    const char* name;
    std::string file;
    std::string md5;
    Result expected;
  } rows[] = {
      {"good", good, Md5Hex(content), Result::kOk},
      {"md5 text in capitals", good, Upper(Md5Hex(content)), Result::kOk},
      {"empty content", UpdateFile(""), Md5Hex(""), Result::kOk},
      {"another file's md5", good, Md5Hex("other"), Result::kMd5Mismatch},
      {"empty md5 text", good, "", Result::kMd5Mismatch},
      {"stated size off by one", wrongSize, Md5Hex(content), Result::kSizeMismatch},
      {"cut short", good.substr(0, good.size() - 100), Md5Hex(content), Result::kUnfinishedStream},
      {"bytes after the stream", good + "xyz", Md5Hex(content), Result::kTrailingBytes},
      {"a flipped byte", flipped, Md5Hex(content), Result::kBadStream},
      {"not zlib", std::string("\x05\0\0\0hello", 9), Md5Hex("hello"), Result::kBadStream},
      {"three bytes", "abc", Md5Hex(""), Result::kTooShort},
      {"nothing", "", Md5Hex(""), Result::kTooShort},
  };
  for (const Row& r : rows) {
    // Whole: inflated in one call, or (content above the bound) streamed.
    for (size_t bound : {size_t{1} << 20, size_t{1000}}) {
      SCOPED_TRACE(std::string(r.name) + ", whole, content bound " + std::to_string(bound));
      WholeUpdateFileCheck check(bound);
      std::string md5;
      const Result got =
          check.Check(reinterpret_cast<const unsigned char*>(r.file.data()), r.file.size(), r.md5, md5);
      if (r.expected == Result::kBadStream && std::string(r.name) == "a flipped byte") {
        EXPECT_NE(got, Result::kOk);
      } else {
        EXPECT_EQ(got, r.expected) << UpdateFileVerifier::Describe(got);
      }
      UpdateFileVerifier streamed;
      streamed.Feed(r.file.data(), r.file.size());
      EXPECT_EQ(got, streamed.Finish(r.md5));
      EXPECT_EQ(md5, streamed.ContentMd5());
    }
    for (size_t piece : {size_t{1} << 30, size_t{4096}, size_t{3}}) {
      if (piece == 3 && r.file.size() > 20000) piece = 997;  // still uneven, not slow
      SCOPED_TRACE(std::string(r.name) + ", pieces of " + std::to_string(piece));
      UpdateFileVerifier verifier;
      for (size_t at = 0; at < r.file.size(); at += piece)
        verifier.Feed(r.file.data() + at, std::min(piece, r.file.size() - at));
      // A flipped byte may also surface as a size or MD5 difference.
      const Result got = verifier.Finish(r.md5);
      if (r.expected == Result::kBadStream && std::string(r.name) == "a flipped byte") {
        EXPECT_NE(got, Result::kOk);
      } else {
        EXPECT_EQ(got, r.expected) << UpdateFileVerifier::Describe(got);
      }
      EXPECT_EQ(verifier.BytesFed(), r.file.size());
    }
  }
}

// Damaged files of every kind get the same verdict, and the same content
// MD5, checked whole as streamed: the one-call inflate must refuse all that
// zlib refuses, and a refusal must still be named as zlib names it.
TEST(WholeUpdateFileCheck, DamagedFilesGetTheStreamingVerdict) {
  std::vector<std::string> contents = {Content(70000, 3), std::string(50000, 'a'), Content(3000, 9)};
  std::mt19937 random(5);
  int checked = 0, ok = 0;
  for (const std::string& content : contents) {
    const std::string good = UpdateFile(content);
    for (int round = 0; round < 300; ++round) {
      std::string file = good;
      const size_t at = random() % file.size();
      switch (round % 5) {
        case 0:  // one byte changed, often in the headers or block headers
          file[at < 40 ? at : at % 40] = static_cast<char>(random());
          break;
        case 1:
          file[at] = static_cast<char>(file[at] ^ (1 << (random() % 8)));
          break;
        case 2:
          file.resize(at);
          break;
        case 3:
          file.insert(at, 1, static_cast<char>(random()));
          break;
        case 4:  // the stated size, or the Adler-32 at the end
          file[(random() % 2) ? random() % 4 : file.size() - 1 - random() % 4] ^= 1;
          break;
      }
      SCOPED_TRACE("content " + std::to_string(content.size()) + ", round " + std::to_string(round));
      UpdateFileVerifier streamed;
      streamed.Feed(file.data(), file.size());
      const Result expected = streamed.Finish(Md5Hex(content));
      WholeUpdateFileCheck check(1 << 20);
      std::string md5;
      const Result got =
          check.Check(reinterpret_cast<const unsigned char*>(file.data()), file.size(), Md5Hex(content), md5);
      EXPECT_EQ(got, expected) << UpdateFileVerifier::Describe(got) << " vs "
                               << UpdateFileVerifier::Describe(expected);
      EXPECT_EQ(md5, streamed.ContentMd5());
      ++checked;
      ok += got == Result::kOk;
    }
  }
  // Mostly refusals: the damage reaches the checks.
  EXPECT_LT(ok, checked / 4);
}

// Files "f0", "f1"... checked by a worker, expecting `md5s`; outcomes by
// token, the index plus one.
std::map<uint64_t, VerifyWorker::Outcome> CheckOnDisk(const std::vector<std::string>& md5s, size_t threads,
                                                      uint64_t memory) {
  std::mutex mutex;
  std::condition_variable told;
  bool pending = false;
  VerifyWorker worker(
      [&] {
        std::lock_guard<std::mutex> lock(mutex);
        pending = true;
        told.notify_one();
      },
      threads, memory);
  for (size_t i = 0; i < md5s.size(); ++i) worker.CheckFile(i + 1, md5s[i], "f" + std::to_string(i));
  std::map<uint64_t, VerifyWorker::Outcome> outcomes;
  while (outcomes.size() < md5s.size()) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      told.wait(lock, [&] { return pending; });
      pending = false;
    }
    for (VerifyWorker::Outcome& outcome : worker.TakeOutcomes()) outcomes[outcome.token] = outcome;
  }
  return outcomes;
}

// Files on disk, checked by the worker's threads: whole when they fit its
// memory, streamed from the file when they do not, with the same outcomes.
TEST(VerifyWorker, ChecksFilesOnDiskWholeOrStreamed) {
  testing_support::TempDir dir;
  dir.Enter();
  const std::string content = Content(300000, 4);
  const std::string good = UpdateFile(content);
  struct Row {
    const char* name;
    std::string bytes;  // written to the file; none for "missing"
    std::string md5;
    Result expected;
  } rows[] = {
      {"good", good, Md5Hex(content), Result::kOk},
      {"another md5", good, Md5Hex("x"), Result::kMd5Mismatch},
      {"cut short", good.substr(0, good.size() / 2), Md5Hex(content), Result::kUnfinishedStream},
      {"bytes after the stream", good + "!", Md5Hex(content), Result::kTrailingBytes},
      {"empty file", "", Md5Hex(""), Result::kTooShort},
      {"missing", "", Md5Hex(""), Result::kTooShort},
  };
  for (size_t i = 0; i < std::size(rows); ++i)
    if (std::string(rows[i].name) != "missing")
      testing_support::WriteFile("f" + std::to_string(i), rows[i].bytes);
  // 64 KiB holds no 300 KB file: those are streamed.
  for (uint64_t memory : {uint64_t{16} << 20, uint64_t{64} << 10}) {
    for (size_t threads : {size_t{1}, size_t{3}}) {
      SCOPED_TRACE("memory " + std::to_string(memory) + ", threads " + std::to_string(threads));
      std::vector<std::string> md5s;
      for (const Row& r : rows) md5s.push_back(r.md5);
      std::map<uint64_t, VerifyWorker::Outcome> outcomes = CheckOnDisk(md5s, threads, memory);
      for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const VerifyWorker::Outcome& got = outcomes[i + 1];
        EXPECT_EQ(got.result, r.expected) << r.name << ": " << UpdateFileVerifier::Describe(got.result);
        EXPECT_EQ(got.fileBytes, r.bytes.size()) << r.name;
        if (r.expected == Result::kOk || r.expected == Result::kMd5Mismatch) {
          EXPECT_EQ(got.contentMd5, Md5Hex(content)) << r.name;
        }
      }
    }
  }
}

// Many files queued at once: a thread digests the contents of those it finds
// waiting together, as many as its memory holds, in lanes of unequal
// lengths. Every file must get the verdict and the content MD5 it gets on
// its own, whatever batch it fell in.
TEST(VerifyWorker, FilesCheckedTogetherGetTheirOwnVerdicts) {
  testing_support::TempDir dir;
  dir.Enter();
  std::vector<std::string> files, md5s;
  std::vector<std::string> contents;
  // Lengths about the 64-byte block, and some that fill a lane for long.
  const size_t lengths[] = {0, 1, 55, 56, 63, 64, 65, 127, 128, 1000, 4095, 70000, 300000, 700000};
  std::mt19937 random(8);
  for (int round = 0; round < 3; ++round) {
    for (size_t length : lengths) {
      const std::string content = Content(length, static_cast<uint32_t>(random()));
      std::string file = UpdateFile(content);
      std::string md5 = Md5Hex(content);
      switch (random() % 4) {
        case 0:  // another file's digest
          md5 = Md5Hex(content + "x");
          break;
        case 1:  // the stated size one more, or damage past the header
          if (random() % 2)
            file[0] = static_cast<char>(file[0] + 1);
          else
            file[4 + random() % (file.size() - 4)] ^= 0x10;
          break;
        default:
          break;
      }
      contents.push_back(content);
      files.push_back(file);
      md5s.push_back(md5);
    }
  }
  for (size_t i = 0; i < files.size(); ++i) testing_support::WriteFile("f" + std::to_string(i), files[i]);
  // 1 MiB a thread holds a few of the contents at a time and streams the largest.
  for (uint64_t memory : {uint64_t{16} << 20, uint64_t{1} << 20}) {
    for (size_t threads : {size_t{1}, size_t{2}}) {
      SCOPED_TRACE("memory " + std::to_string(memory) + ", threads " + std::to_string(threads));
      std::map<uint64_t, VerifyWorker::Outcome> outcomes = CheckOnDisk(md5s, threads, memory * threads);
      for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE("file " + std::to_string(i) + ", content " + std::to_string(contents[i].size()));
        UpdateFileVerifier alone;
        alone.Feed(files[i].data(), files[i].size());
        const Result expected = alone.Finish(md5s[i]);
        const VerifyWorker::Outcome& got = outcomes[i + 1];
        EXPECT_EQ(got.result, expected) << UpdateFileVerifier::Describe(got.result);
        EXPECT_EQ(got.contentMd5, alone.ContentMd5());
        if (md5s[i] == Md5Hex(contents[i]) && files[i] == UpdateFile(contents[i])) {
          EXPECT_EQ(got.result, Result::kOk);
        }
      }
    }
  }
}

TEST(FetchList, UrlsFromTheBaseAndTheDownloadName) {
  const struct {
    const char* base;
    const char* name;
    const char* url;
  } rows[] = {
      {"http://host/patch", "data\\a.pak.gz", "http://host/patch/xclient_unpack/data/a.pak.gz"},
      {"http://host/patch/", "#bin\\b.dll.gz", "http://host/patch/xclient_unpack/bin/b.dll.gz"},
      {"HTTP://Host:8080/Patch\\", "Data\\UI\\Icon.DDS.gz",
       "http://host:8080/patch/xclient_unpack/data/ui/icon.dds.gz"},
      {"http://h", "#a#b c%.txt.gz", "http://h/xclient_unpack/a%23b%20c%25.txt.gz"},
      // GBK "中" and "門" (second byte 'T') travel as UTF-8.
      {"http://h", "\xD6\xD0\\x?.gz", "http://h/xclient_unpack/%E4%B8%AD/x%3F.gz"},
      {"http://h", "\xE9\x54.gz", "http://h/xclient_unpack/%E9%96%80.gz"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(FileUrl(r.base, r.name), r.url);
  }
}

TEST(FetchList, NamesThatWouldLeaveTheDownloadFolderAreRefused) {
  const struct {
    const char* name;
    bool refused;
  } rows[] = {
      {"data\\a.pak.gz", false},
      {"#bin\\b.dll.gz", false},
      {"a#b.txt.gz", false},
      {"..\\a.pak.gz", true},
      {"#..\\bin\\b.dll.gz", true},
      {"../a.gz", true},
      {"data\\..\\..\\a.gz", true},
      {"data/../../a.gz", true},
      {"\\etc\\a.gz", true},
      {"c:\\a.gz", true},
      {"data\\\\a.gz", true},
      {".gz", true},
      {"#.gz", true},
      {"", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(WhyDownloadNameRefused(r.name) != nullptr, r.refused);
  }
}

TEST(FetchList, ReadsTheHeaderAndTakesOnlySafeEntries) {
  testing_support::TempDir dir;
  dir.Enter();
  testing_support::WriteFile("list.xml", fetcher_test::DownloadListXml("http://h/p", "Tarn", "2016.5.3 9_7_0",
                                                                       {{"Data\\A.pak.gz", "aa", 10},
                                                                        {"#bin\\b.dll.gz", "bb", 20},
                                                                        {"..\\up.gz", "cc", 30},
                                                                        {"..\\..\\far.gz", "dd", 40}}));
  FetchList list;
  std::string why;
  ASSERT_TRUE(ReadFetchList("list.xml", list, why)) << why;
  EXPECT_EQ(list.baseUrl, "http://h/p");
  EXPECT_EQ(list.windowName, "Tarn");
  EXPECT_EQ(list.logTime, "2016.5.3 9_7_0");
  ASSERT_EQ(list.items.size(), 2u);
  EXPECT_EQ(list.refused, 2u);
  EXPECT_EQ(list.items[0].downloadName, "data\\a.pak.gz");
  EXPECT_EQ(list.items[0].url, "http://h/p/xclient_unpack/data/a.pak.gz");
  EXPECT_EQ(list.items[0].target, "LauncherCfg\\PatchTemp\\data\\a.pak");
  EXPECT_EQ(list.items[0].part, "LauncherCfg\\PatchTemp\\data\\a.pak.part");
  EXPECT_EQ(list.items[1].target, "LauncherCfg\\PatchTemp\\bin\\b.dll");
  EXPECT_EQ(list.items[1].md5, "bb");

  testing_support::WriteFile("nourl.xml", "<Root><WndName Value=\"x\"/></Root>");
  EXPECT_FALSE(ReadFetchList("nourl.xml", list, why));
  EXPECT_FALSE(ReadFetchList("missing.xml", list, why));
}

TEST(FetchList, TheLogIsNamedByTheRunsStampWhenItIsAPlainName) {
  EXPECT_EQ(FetcherLogPath("2016.5.3 9_7_0"), "LauncherCfg\\PatchTemp\\Fetcher 2016.5.3 9_7_0.log");
  EXPECT_EQ(FetcherLogPath(""), "LauncherCfg\\PatchTemp\\Fetcher.log");
  EXPECT_EQ(FetcherLogPath("..\\..\\x"), "LauncherCfg\\PatchTemp\\Fetcher.log");
  EXPECT_EQ(FetcherLogPath("a/b"), "LauncherCfg\\PatchTemp\\Fetcher.log");
}

TEST(SpeedLimit, TheLongRunRateStaysAtTheLimitWhateverTheChunks) {
  const uint64_t rate = 100 * 1024;
  for (uint64_t chunk : {uint64_t{1000}, uint64_t{16384}, uint64_t{131072}}) {
    SCOPED_TRACE(chunk);
    SpeedLimit limit(rate);
    uint64_t taken = 0;
    // Ten seconds of a greedy taker, asking every millisecond.
    for (uint64_t now = 1000; now <= 11000; ++now) {
      while (limit.MayTake(now)) {
        limit.Take(chunk, now);
        taken += chunk;
      }
      if (limit.WaitMs(now) == 0) ADD_FAILURE() << "no wait while in debt";
    }
    EXPECT_LE(taken, rate * 10 + chunk + 16 * 1024);
    EXPECT_GE(taken, rate * 10 - chunk);
  }
  SpeedLimit none(0);
  EXPECT_TRUE(none.Unlimited());
  none.Take(1ull << 40, 5);
  EXPECT_TRUE(none.MayTake(5));
}

TEST(SpeedLimit, SettingsFileRows) {
  const struct {
    const char* text;
    uint64_t kib;
    bool noted;
  } rows[] = {
      {"", 0, false},
      {"[Download]\nSpeedLimit=512\n", 512, false},
      {"[download]\r\n  speedlimit = 64 \r\n", 64, false},
      {"; comment\n[Other]\nSpeedLimit=5\n[Download]\nSpeedLimit=0\n", 0, false},
      {"[Other]\nSpeedLimit=5\n", 0, false},
      {"SpeedLimit=5\n", 0, false},
      {"[Download]\nSpeedLimit=fast\n", 0, true},
      {"[Download]\nSpeedLimit=-5\n", 0, true},
      {"[Download]\nSpeedLimit=99999999999\n", 0, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    std::string note;
    EXPECT_EQ(ParseFetcherSettings(r.text, &note).speedLimitKiB, r.kib);
    EXPECT_EQ(!note.empty(), r.noted);
  }
}

TEST(FetcherSettings, PaceRows) {
  const TransferPace defaults;
  const struct {
    const char* text;
    uint64_t minSpeed;
    uint32_t minSpeedTime;
    uint32_t fileTime;
    uint64_t fileTimeRate;
    bool noted;
  } rows[] = {
      {"", defaults.minSpeedBytes, defaults.minSpeedSeconds, defaults.fileSeconds, defaults.fileTimeRate,
       false},
      {"[Download]\nMinSpeed=64\nMinSpeedTime=2\nFileTime=0\nFileTimeRate=100000\n", 64, 2, 0, 100000, false},
      {"[download]\r\n minspeed = 10 \r\n", 10, defaults.minSpeedSeconds, defaults.fileSeconds,
       defaults.fileTimeRate, false},
      {"[Other]\nMinSpeed=10\n", defaults.minSpeedBytes, defaults.minSpeedSeconds, defaults.fileSeconds,
       defaults.fileTimeRate, false},
      // A pace of nothing would never end a transfer: refused, the default stays.
      {"[Download]\nMinSpeed=0\nFileTimeRate=0\nMinSpeedTime=0\n", defaults.minSpeedBytes,
       defaults.minSpeedSeconds, defaults.fileSeconds, defaults.fileTimeRate, true},
      {"[Download]\nFileTime=soon\n", defaults.minSpeedBytes, defaults.minSpeedSeconds, defaults.fileSeconds,
       defaults.fileTimeRate, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    std::string note;
    const TransferPace pace = ParseFetcherSettings(r.text, &note).pace;
    EXPECT_EQ(pace.minSpeedBytes, r.minSpeed);
    EXPECT_EQ(pace.minSpeedSeconds, r.minSpeedTime);
    EXPECT_EQ(pace.fileSeconds, r.fileTime);
    EXPECT_EQ(pace.fileTimeRate, r.fileTimeRate);
    EXPECT_EQ(!note.empty(), r.noted);
  }
}

TEST(TransferBounds, AnEntryAllowsAnyUpdateFileOfItsContent) {
  std::mt19937 random(5);
  for (size_t size : {size_t{0}, size_t{1}, size_t{1000}, size_t{70000}, size_t{1} << 20}) {
    SCOPED_TRACE(size);
    std::string noise(size, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    // Content that does not compress gives the longest update file.
    EXPECT_LE(fetcher_test::UpdateFile(noise).size(), MostUpdateFileBytes(static_cast<uint32_t>(size)));
    EXPECT_LE(fetcher_test::UpdateFile(Content(size, 9)).size(),
              MostUpdateFileBytes(static_cast<uint32_t>(size)));
  }
  // Still a bound: a few percent over the content, not a multiple.
  EXPECT_LT(MostUpdateFileBytes(1000000), 1200000u);
  EXPECT_LT(MostUpdateFileBytes(1000), 4096u);
  // An entry listed with size 0 may be one whose size could not be read: it
  // is not held to an empty file's few bytes, only to what a list can name.
  EXPECT_GT(MostUpdateFileBytes(0), uint64_t{UINT32_MAX});
  EXPECT_LT(MostUpdateFileBytes(0), uint64_t{UINT32_MAX} * 2);
}

TEST(TransferBounds, FloorAndTimeOfOneTransfer) {
  TransferPace pace;
  pace.minSpeedBytes = 1024;
  pace.minSpeedSeconds = 60;
  pace.fileSeconds = 600;
  pace.fileTimeRate = 1024;
  const struct {
    const char* name;
    uint64_t bytes;
    uint64_t speedLimit;
    uint64_t floor;
    uint64_t timeoutSeconds;
  } rows[] = {
      {"no speed limit", 10 << 20, 0, 1024, 600 + 10 * 1024 + 1},
      {"an empty file still gets its time", 0, 0, 1024, 601},
      // 16 transfers share 64 KiB/s: each is held to 2 KiB/s, above the floor.
      {"a roomy limit", 10 << 20, 64 * 1024, 1024, 600 + 10 * 1024 + 1},
      // 16 KiB/s among 16: the floor and the time follow the share.
      {"a tight limit", 10 << 20, 16 * 1024, 512, 600 + 20 * 1024 + 1},
      // However tight, a drip of one byte a second stays under the floor.
      {"a limit tighter than a drip", 1000, 32, 2, 600 + 1000 + 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const TransferLimits limits = LimitsFor(pace, r.bytes, r.speedLimit, 16);
    EXPECT_EQ(limits.minSpeedBytes, r.floor);
    EXPECT_EQ(limits.minSpeedSeconds, 60u);
    EXPECT_EQ(limits.timeoutMs, r.timeoutSeconds * 1000);
  }
  // Years of a huge file still fit the time-out's type.
  EXPECT_LE(LimitsFor(pace, 1ull << 40, 0, 16).timeoutMs, 0x7FFFFFFFu);
}

TEST(TransferBounds, TheFirstByteOfAContentRange) {
  const struct {
    const char* value;
    bool found;
    uint64_t start;
  } rows[] = {
      {"bytes 400-999/1000", true, 400},
      {" bytes 0-999/*", true, 0},
      {"Bytes 12345678901-12345678999/12345679000", true, 12345678901ull},
      {"bytes */1000", false, 0},
      {"bytes -500/1000", false, 0},
      {"bytes 400", false, 0},
      {"bytes=400-999/1000", false, 0},
      {"items 400-999/1000", false, 0},
      {"bytes 99999999999999999999-1/2", false, 0},
      {"", false, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value);
    uint64_t start = 0;
    EXPECT_EQ(ContentRangeStart(r.value, start), r.found);
    if (r.found) {
      EXPECT_EQ(start, r.start);
    }
  }
}

}  // namespace
