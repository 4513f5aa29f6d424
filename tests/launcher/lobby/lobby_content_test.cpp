// The lobby files: where each source goes, the size limit, the failure
// lines, the bulletin's lines, and a lobby server that never answers.
#include "launcher/app/lobby_content.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/app/lobby_texts.h"
#include "platform/path.h"
#include "platform/text.h"
#include "tests/launcher/lobby/lobby_test_support.h"
#include "tests/support/hostile_server.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

namespace {

using lobby_test::Count;
using lobby_test::LogSince;
using testing_support::HostileServer;
using testing_support::NginxServer;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// "下载地址" and "失败:" of the failure line, as GBK.
const std::string kFailedAt = "\xCF\xC2\xD4\xD8\xB5\xD8\xD6\xB7";
const std::string kFailedWith = "\xCA\xA7\xB0\xDC:";

class LobbyContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lobby_test::LauncherLogFile();
    dir_.Enter();
    folder_ = platform::FromNativePath(dir_.path()) + "\\";
    logStart_ = lobby_test::LogSize();
  }
  void Fetch(const LayoutValues& values, const std::vector<LobbyGroup>& groups) {
    lobby_.SetSources(values, folder_);
    results_ = lobby_.Fetch(groups, [this](const char* key) { statuses_.push_back(key); });
  }
  std::string Log() const { return LogSince(logStart_); }

  TempDir dir_;
  std::string folder_;
  size_t logStart_ = 0;
  CLobbyContent lobby_;
  std::vector<int> results_;
  std::vector<std::string> statuses_;
};

// Where every source lands: the list files by name, the picture of source
// slot n under the number n + 1.
TEST_F(LobbyContentTest, EverySourceLandsInItsFile) {
  NginxServer server;
  LayoutValues values;
  lobby_test::PointEverySourceAt(values, [&](const std::string& path) { return server.Url(path); });
  struct Row {
    std::string source;  // path on the server
    std::string local;   // relative to the program folder
  };
  std::vector<Row> rows = {{"/lobby/bulletin.txt", "Config/Bulletin.txt"},
                           {"/lobby/lobby.ini", "Lobby/lobbylayout.ini"},
                           {"/lobby/shop.ini", "Lobby/ShopRecommend.ini"},
                           {"/lobby/activity.ini", "Lobby/Activity.ini"}};
  for (int n = 0; n < 5; ++n) {
    rows.push_back(
        {"/lobby/lobbypic" + std::to_string(n), "Lobby/480x220(" + std::to_string(n + 1) + ").jpg"});
    rows.push_back({"/lobby/lobby" + std::to_string(n), "Lobby/huodong" + std::to_string(n + 1) + ".jpg"});
  }
  for (int n = 0; n < 6; ++n)
    rows.push_back(
        {"/lobby/shoppic" + std::to_string(n), "Lobby/Adv(" + std::to_string(n + 1) + ")_rec.jpg"});
  for (int n = 0; n < 40; ++n)
    rows.push_back(
        {"/lobby/activity_" + std::to_string(n), "Lobby/Activity_(" + std::to_string(n + 1) + ").jpg"});
  ASSERT_EQ(rows.size(), 60u);
  for (const Row& row : rows) server.Put(row.source.substr(1), "from " + row.source);

  Fetch(values, kStartLobbyGroups);
  EXPECT_EQ(results_, std::vector<int>(4, 0));
  for (const Row& row : rows) EXPECT_EQ(ReadFile(dir_ / row.local), "from " + row.source) << row.local;
  EXPECT_EQ(Count(Log(), kFailedAt), 0u) << Log();
  // The earliest group still running, never going back.
  ASSERT_FALSE(statuses_.empty());
  EXPECT_EQ(statuses_.front(), "DOWNLOAD_BULLETIN");
  const std::vector<std::string> order = {"DOWNLOAD_BULLETIN", "DOWNLOAD_lobbylayout",
                                          "DOWNLOAD_ShopRecommend", "DOWNLOAD_ActivityList"};
  for (size_t i = 1; i < statuses_.size(); ++i)
    EXPECT_LT(std::find(order.begin(), order.end(), statuses_[i - 1]),
              std::find(order.begin(), order.end(), statuses_[i]));
}

// With no source at all every download fails: one line each, in the groups'
// order, and each group reports its last result.
TEST_F(LobbyContentTest, EmptySourcesLogSixtyFailures) {
  Fetch(LayoutValues(), kStartLobbyGroups);
  EXPECT_EQ(results_, std::vector<int>(4, 0x12C));
  const std::string log = Log();
  EXPECT_EQ(Count(log, kFailedAt), 60u) << log;
  EXPECT_EQ(Count(log, kFailedWith + "300"), 60u);
  const std::string first = kFailedAt +
                            "\"\"\xA3\xAC\xB1\xA3\xB4\xE6\xCE\xC4\xBC\xFE\"Config\\Bulletin.txt\"" +
                            kFailedWith + "300";
  const std::string last = "\"" + folder_ + "Lobby\\Activity_(40).jpg\"" + kFailedWith + "300";
  EXPECT_NE(log.find(first), std::string::npos) << log;
  EXPECT_LT(log.find(first), log.find("Lobby\\lobbylayout.ini"));
  EXPECT_LT(log.find("Lobby\\lobbylayout.ini"), log.find("Lobby\\ShopRecommend.ini"));
  EXPECT_LT(log.find("Lobby\\ShopRecommend.ini"), log.find("Lobby\\Activity.ini"));
  EXPECT_NE(log.find(last), std::string::npos) << log;
  EXPECT_GT(log.find(last), log.rfind(kFailedAt));

  // One group alone gives its own count of lines.
  const size_t before = Log().size();
  lobby_.FetchShopRecommend();
  EXPECT_EQ(Count(Log().substr(before), kFailedAt), 7u);
}

// Lobby files of 1 MiB or more are left empty, the bulletin too.
TEST_F(LobbyContentTest, LobbyFilesStopAtOneMebibyte) {
  struct Row {
    const char* name;
    size_t size;
    bool bulletin;
    size_t kept;
  } rows[] = {
      {"lobby file below the limit", 0x100000 - 1, false, 0x100000 - 1},
      {"lobby file at the limit", 0x100000, false, 0},
      {"lobby file past the limit", 0x100001, false, 0},
      {"bulletin below the limit", 0x100000 - 1, true, 0x100000 - 1},
      {"bulletin past the limit", 0x200000, true, 0},
  };
  NginxServer server;
  for (const Row& row : rows) {
    server.Put("lobby/file", std::string(row.size, 'z'));
    LayoutValues values;
    (row.bulletin ? values.bulletinUrl : values.lobbyIniUrl) = server.Url("/lobby/file");
    WriteFile(dir_ / (row.bulletin ? "Config/Bulletin.txt" : "Lobby/lobbylayout.ini"), "old");
    lobby_.SetSources(values, folder_);
    const int result = row.bulletin ? lobby_.FetchBulletin() : lobby_.FetchLobbyLayout();
    if (!row.bulletin) {
      EXPECT_EQ(result, 0x12C) << row.name
                               << ": the group's last download (a picture without source) decides";
    }
    const std::string file =
        ReadFile(dir_ / (row.bulletin ? "Config/Bulletin.txt" : "Lobby/lobbylayout.ini"));
    EXPECT_EQ(file.size(), row.kept) << row.name;
  }
}

std::u16string Wide(const std::string& utf8) {
  return platform::text::AnsiToUtf16(platform::text::Utf8ToAnsi(utf8));
}

TEST(BulletinLinesTest, LinesEndAtCrLfAndAfterThirtyCharacters) {
  const std::string a29(29, 'a'), a30(30, 'a');
  struct Row {
    const char* name;
    std::string gbk;
    std::vector<std::u16string> lines;
  } rows[] = {
      {"empty", "", {}},
      {"one line", "abc", {u"abc"}},
      {"closing CR LF", "a\r\nb\r\n", {u"a", u"b"}},
      {"empty line kept", "a\r\n\r\nb", {u"a", u"", u"b"}},
      {"a lone LF or CR is text", "a\nb\rc", {u"a\nb\rc"}},
      {"exactly thirty", a30, {Wide(a30)}},
      {"sixty-five",
       std::string(65, 'b'),
       {Wide(std::string(30, 'b')), Wide(std::string(30, 'b')), u"bbbbb"}},
      // 29 bytes + a double-byte character fill byte 30 and 31: a cut by bytes
      // would split it; by characters it stays whole on the first line.
      {"double-byte character at the cut", a29 + "\xD6\xD0\xCE\xC4", {Wide(a29 + "中"), Wide("文")}},
      {"thirty double-byte characters",
       std::string(30 * 2, '\xB0') + "\r\nx",
       {platform::text::AnsiToUtf16(std::string(30 * 2, '\xB0')), u"x"}},
      {"a lead byte without its partner", "ab\xD6", {u"ab?"}},
  };
  for (const Row& row : rows) {
    std::vector<std::u16string> lines;
    for (const _tstringW& line : BulletinLines(row.gbk)) lines.push_back(line);
    EXPECT_EQ(lines, row.lines) << row.name;
  }
}

TEST_F(LobbyContentTest, ReadBulletinHoldsItsLinesOrTellsItIsMissing) {
  int boxes = 0;
  EXPECT_FALSE(lobby_.ReadBulletin([&] { ++boxes; }));
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(lobby_.BulletinText().empty());
  // "初始化公告栏", then nothing more.
  EXPECT_NE(Log().find(lobby_texts::kBulletinStart), std::string::npos);
  EXPECT_EQ(Log().find(lobby_texts::kSliderStart), std::string::npos);

  WriteFile(dir_ / "Config/Bulletin.txt", "news\r\n" + std::string(31, 'n'));
  EXPECT_TRUE(lobby_.ReadBulletin([&] { ++boxes; }));
  EXPECT_EQ(boxes, 1);
  const std::vector<_tstringW> expected = {u"news", Wide(std::string(30, 'n')), u"n"};
  EXPECT_EQ(lobby_.BulletinText(), expected);
  EXPECT_NE(Log().find(lobby_texts::kSliderStart), std::string::npos);

  // One too large for a bulletin (left by an older launcher) is not held.
  WriteFile(dir_ / "Config/Bulletin.txt", std::string(0x100000, 'n'));
  EXPECT_TRUE(lobby_.ReadBulletin([&] { ++boxes; }));
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(lobby_.BulletinText().empty());
  EXPECT_NE(Log().find("more than a bulletin may hold; not shown"), std::string::npos) << Log();
}

// Every source on a server that accepts and never answers: the server gets
// as many requests at once as it may have connections, the other sources
// wait for one within the same wait, so the whole fetch takes one wait; each
// of the sixty ends as a time-out, logged.
TEST_F(LobbyContentTest, ASilentServerHoldsTheFetchOneWaitAtMost) {
  HostileServer silent("silent");
  ASSERT_TRUE(silent.running());
  LayoutValues values;
  lobby_test::PointEverySourceAt(values, [&](const std::string& path) { return silent.Url(path); });
  lobby_.SetTimeLimits({60000, 3000});
  Fetch(values, kStartLobbyGroups);
  EXPECT_EQ(results_, std::vector<int>(4, 10));
  EXPECT_EQ(silent.Requests(), CINetDownLoadGroup::kMaxHostConnections);
  EXPECT_EQ(silent.MostOpen(), CINetDownLoadGroup::kMaxHostConnections) << silent.Log();
  EXPECT_EQ(Count(Log(), kFailedWith + "10\r\n"), 60u) << Log();
  EXPECT_EQ(statuses_, (std::vector<std::string>{"DOWNLOAD_BULLETIN", "DOWNLOAD_lobbylayout",
                                                 "DOWNLOAD_ShopRecommend", "DOWNLOAD_ActivityList"}));
}

}  // namespace
