// The line check against a real nginx: numbered configuration copies and the
// server list.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "common/scramble_key.h"
#include "launcher/update/engine_texts.h"
#include "platform/fs.h"
#include "tests/launcher/update/engine_server_support.h"
#include "tests/launcher/update/engine_test_support.h"

namespace {

using engine_test::EngineTest;
using engine_test::InstallClient;
using engine_test::PublishedCfg;
using testing_support::NginxServer;
using testing_support::ReadFile;
using testing_support::WriteFile;

// The published copies sit under this lower-case folder, while BaseUrl uses "/UpdA". Publish drops
// the leading slash to get a path relative to the document root.
constexpr char kCfgDir[] = "/upda/xclient_unpack/bin/launchercfg/";

// Requests of the access log whose path starts with `prefix`, in order.
std::vector<std::string> Requests(const std::string& log, const std::string& prefix) {
  std::vector<std::string> paths;
  size_t pos = 0;
  while ((pos = log.find("\"GET ", pos)) != std::string::npos) {
    pos += 5;
    const std::string path = log.substr(pos, log.find(' ', pos) - pos);
    if (path.rfind(prefix, 0) == 0) paths.push_back(path);
  }
  return paths;
}

// Formats one integer into a 256-byte buffer, and snprintf cuts off anything longer.
std::string Gbk(const char* format, int number) {
  char text[256];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

class ProbeTest : public EngineTest {
 protected:
  // Capitals in the base URL: every request must come in lower case.
  std::string BaseUrl() const { return server_.Url("/UpdA"); }
  void Publish(const std::string& name, const std::string& bytes) const {
    server_.Put(std::string(kCfgDir).substr(1) + name, bytes);
  }

  NginxServer server_;
};

TEST_F(ProbeTest, NumberedCopiesAreProbedUpToTheFirstMissingOne) {
  struct Row {
    const char* name;
    const char* inner;                                // installed inner version
    // Pairs each published file name with the version it holds.
    std::vector<std::pair<std::string, int>> copies;  // published name, inner version (-1: zero bytes)
    uint32_t message;
    std::vector<std::string> requests;
    int latest;     // -1: no latest number logged
    int localCopy;  // inner version of the local copy, -1: none
  };
  // The rows trace the probe. Starting at the installed inner version, it requests copy after copy
  // until one is missing or empty, then takes the last one found. For example, inner "5" with
  // copies 5, 6 and 7 requests 5 through 8 and settles on 7. 4294967303 is 2^32 + 7, and its probe
  // begins at copy 7. At 2147483647 no further number is requested.
  const std::vector<Row> rows = {
      {"copies 5, 6, 7 from 5",
       "5",
       {{"newupdatecfg_5.xml", 5}, {"newupdatecfg_6.xml", 6}, {"newupdatecfg_7.xml", 7}},
       LM_COMPARE_DONE,
       {"newupdatecfg_5.xml", "newupdatecfg_6.xml", "newupdatecfg_7.xml", "newupdatecfg_8.xml"},
       7,
       7},
      {"inner version 0 starts unnumbered",
       "0",
       {{"newupdatecfg.xml", 0}, {"newupdatecfg_1.xml", 1}, {"newupdatecfg_2.xml", 2}},
       LM_COMPARE_DONE,
       {"newupdatecfg.xml", "newupdatecfg_1.xml", "newupdatecfg_2.xml", "newupdatecfg_3.xml"},
       2,
       2},
      {"empty inner version counts as 0",
       "",
       {{"newupdatecfg.xml", 0}},
       LM_COMPARE_DONE,
       {"newupdatecfg.xml", "newupdatecfg_1.xml"},
       0,
       0},
      {"copy 5 missing though 6 exists",
       "5",
       {{"newupdatecfg_6.xml", 6}},
       LM_NETWORK_ERROR,
       {"newupdatecfg_5.xml"},
       -1,
       -1},
      {"a zero-byte first copy is missing",
       "5",
       {{"newupdatecfg_5.xml", -1}, {"newupdatecfg_6.xml", 6}},
       LM_NETWORK_ERROR,
       {"newupdatecfg_5.xml"},
       -1,
       -1},
      {"an inner version beyond 32 bits starts where the comparison puts it",
       "4294967303",
       {{"newupdatecfg_7.xml", 7}},
       LM_COMPARE_DONE,
       {"newupdatecfg_7.xml", "newupdatecfg_8.xml"},
       7,
       7},
      {"the numbers end with 32 bits",
       "2147483647",
       {{"newupdatecfg_2147483647.xml", 2147483647}},
       LM_COMPARE_DONE,
       {"newupdatecfg_2147483647.xml"},
       2147483647,
       2147483647},
      {"a zero-byte later copy ends the probe",
       "5",
       {{"newupdatecfg_5.xml", 5}, {"newupdatecfg_6.xml", -1}, {"newupdatecfg_7.xml", 7}},
       LM_COMPARE_DONE,
       {"newupdatecfg_5.xml", "newupdatecfg_6.xml"},
       5,
       5},
  };
  ASSERT_TRUE(server_.running());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    received_.clear();
    const std::string base = BaseUrl();
    // Removes the last row's local copy and published copies, so the expected requests and the
    // PatchTemp copy come from this row alone.
    platform::fs::DeleteTree(dir_.path() + "/LauncherCfg");
    platform::fs::DeleteTree(server_.DocRoot() + "/upda");
    for (const auto& copy : row.copies)
      Publish(copy.first, copy.second < 0 ? std::string() : PublishedCfg(copy.second));
    const size_t before = Requests(server_.AccessLog(), kCfgDir).size();
    InstallClient(row.inner, base, base);
    NewEngine();
    ASSERT_TRUE(Init());
    engine_->SelectUpdateLine(1);
    ASSERT_TRUE(RunUntil(row.message));
    // Each row ends in exactly one of the two messages, never both.
    EXPECT_FALSE(Received(row.message == LM_COMPARE_DONE ? LM_NETWORK_ERROR : LM_COMPARE_DONE));

    const std::string access = engine_test::WaitForAccessLog(server_, [&](const std::string& log) {
      return Requests(log, kCfgDir).size() >= before + row.requests.size();
    });
    std::vector<std::string> made = Requests(access, kCfgDir);
    made.erase(made.begin(), made.begin() + static_cast<long>(before));
    std::vector<std::string> expected;
    for (const auto& name : row.requests) expected.push_back(kCfgDir + name);
    EXPECT_EQ(made, expected);

    const std::string log = ClosedModuleLog();
    // On success both the getter and the log line from kProbeLatest carry the last copy found.
    if (row.latest >= 0) {
      EXPECT_EQ(engine_->GetLatestNumber(), std::to_string(row.latest));
      EXPECT_NE(log.find(Gbk(engine_texts::kProbeLatest, row.latest) + "\r\n"), std::string::npos) << log;
    } else {
      // The log keeps the URL as the engine built it: the base in its capitals, backslashes, and
      // "NewUpdateCfg_5.xml" in mixed case. The request itself went out in lower case.
      const std::string first = (BaseUrl() + "\\xclient_unpack\\Bin\\LauncherCfg\\NewUpdateCfg_5.xml");
      // The failed URL is logged as the engine built it, with its number.
      EXPECT_NE(
          log.find(Gbk("\xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC\xA3\xAC\xB5\xB1\xC7\xB0\xB0\xE6\xB1\xBE%d", 5)),
          std::string::npos)
          << log;
      // The trailing space makes sure the logged path ends right after "_5.xml".
      EXPECT_NE(log.find(first + " "), std::string::npos) << log;
      EXPECT_NE(log.find("close log,ExitReason:"), std::string::npos);
    }
    // After success PatchTemp holds the last copy found. After failure it holds no copy.
    const std::string local = dir_ / "LauncherCfg/PatchTemp/NewUpdateCfg.xml";
    if (row.localCopy >= 0)
      EXPECT_EQ(ReadFile(local), PublishedCfg(row.localCopy));
    else
      EXPECT_FALSE(platform::fs::Exists(local));
    // The line check was handed over: the diary stays a ".log" file.
    if (row.message == LM_COMPARE_DONE) {
      EXPECT_NE(log.find("Telecom Autopatch\r\n"), std::string::npos);
    }
  }
}

TEST_F(ProbeTest, EmptyUpdateInfoUrlsArePassedOverWhenTheLineIsChosen) {
  ASSERT_TRUE(server_.running());
  // Inner version "0" makes the probe start from this unnumbered name.
  Publish("newupdatecfg.xml", PublishedCfg(0));
  // Telecom: an empty address before the server; Netcom: an empty one only.
  InstallClient("0", "</UpdateInfoURL><UpdateInfoURL>" + BaseUrl(), "");
  ASSERT_TRUE(Init());
  engine_->SelectUpdateLine(1);
  ASSERT_TRUE(RunUntil(LM_COMPARE_DONE));
  EXPECT_EQ(engine_->GetLatestNumber(), "0");
  EXPECT_NE(ModuleLog().find("1 empty UpdateInfoURL skipped"), std::string::npos) << ModuleLog();

  // Netcom names no server: Telecom's serves it.
  received_.clear();
  // The same installation with a new engine, so only the chosen line differs.
  NewEngine();
  ASSERT_TRUE(Init());
  engine_->SelectUpdateLine(0);
  ASSERT_TRUE(RunUntil(LM_COMPARE_DONE));
  EXPECT_EQ(engine_->GetLatestNumber(), "0");
  EXPECT_EQ(engine_->GetBaseUrl(), BaseUrl());
  EXPECT_NE(ModuleLog().find(
                "no update server for this line in NewUpdateCfg.xml: the other line's servers are tried"),
            std::string::npos)
      << ModuleLog();

  // Neither line names one: the network error.
  received_.clear();
  // Neither line has an address, so no server exists to fall back on.
  InstallClient("0", "", "");
  NewEngine();
  ASSERT_TRUE(Init());
  engine_->SelectUpdateLine(0);
  ASSERT_TRUE(RunUntil(LM_NETWORK_ERROR));
  // The network error closes the log, which may then be an error log.
  const std::string log = ClosedModuleLog();
  EXPECT_NE(log.find("no update server for this line in NewUpdateCfg.xml\r\n"), std::string::npos) << log;
}

TEST_F(ProbeTest, TheProbeStopsAtItsBoundOnAServerThatAnswersEveryName) {
  // Every path returns "<Root/>", so every numbered copy seems to exist, and only the probe's
  // bound stops it.
  NginxServer answersAll("location /every/ { default_type text/xml; return 200 \"<Root/>\"; }");
  ASSERT_TRUE(answersAll.running());
  InstallClient("1", answersAll.Url("/every"), answersAll.Url("/every"));
  ASSERT_TRUE(Init());
  engine_->SelectUpdateLine(1);
  // A longer wait, because the probe requests about a thousand copies before it stops.
  ASSERT_TRUE(RunUntil(LM_COMPARE_DONE, 60000));
  // The probe begins at the installed number 1 and stops kProbeBound numbers later, which becomes
  // the latest number.
  const int last = 1 + CUpdateModule::kProbeBound;
  EXPECT_EQ(engine_->GetLatestNumber(), std::to_string(last));
  const std::string log = ModuleLog();
  EXPECT_NE(log.find("probe stopped after 1001 numbers"), std::string::npos);
  EXPECT_NE(log.find(Gbk(engine_texts::kProbeLatest, last)), std::string::npos);
}

TEST_F(ProbeTest, ThePublishedServerListReplacesAnOlderOne) {
  std::string scrambled14 = "[s]\n#ver:14\nhost=a\n";
  // The tag 14 can be read only after unscrambling. The row expects "14:13" in the log and the old
  // list kept, so the engine reads tags through the scrambling.
  scramble::ScrambleServerListBytes(scrambled14);
  struct Row {
    const char* name;
    std::string installed;  // empty: none
    std::string published;
    bool lock;
    bool readOnly;
    bool replaced;
    const char* logged;  // "installed:published"
  } rows[] = {
      {"12:13 replaces", "#ver:12\nold\n", "#ver:13\nnew\n", false, false, true, "12:13"},
      {"13:13 keeps", "#ver:13\nold\n", "#ver:13\nnew\n", false, false, false, "13:13"},
      {"scrambled installed tag", scrambled14, "#ver:13\nnew\n", false, false, false, "14:13"},
      {"untagged installed list", "old\n", "#ver:1\nnew\n", false, false, true, "0:1"},
      {"untagged published list", "#ver:0\nold\n", "new\n", false, false, false, "0:0"},
      {"lock keeps a read-only list", "#ver:12\nold\n", "#ver:13\nnew\n", true, true, false, "12:13"},
      {"lock without read-only", "#ver:12\nold\n", "#ver:13\nnew\n", true, false, true, "12:13"},
      {"read-only without lock", "#ver:12\nold\n", "#ver:13\nnew\n", false, true, true, "12:13"},
      {"no installed list", "", "#ver:2\nnew\n", false, false, true, "0:2"},
  };
  // Published once for every row. With inner version "0", each run probes this copy and then the
  // missing copy 1.
  Publish("newupdatecfg.xml", PublishedCfg(0));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    received_.clear();
    platform::fs::DeleteTree(dir_.path() + "/LauncherCfg");
    platform::fs::DeleteTree(dir_.path() + "/config");
    // Each row serves its own published list at the lower-case path the engine requests.
    server_.Put("upda/xclient_unpack/bin/config/serverlist.ini", row.published);
    if (!row.installed.empty()) WriteFile("config/serverlist.ini", row.installed);
    if (row.lock) WriteFile("config/serverlist.lock", "");
    // A list is kept only when it is read-only and the lock file exists. Either one alone still
    // lets the newer list replace it.
    if (row.readOnly) platform::fs::SetReadOnly("config\\serverlist.ini", true);
    InstallClient("0", BaseUrl(), BaseUrl());
    NewEngine();
    ASSERT_TRUE(Init());
    engine_->SelectUpdateLine(0);
    ASSERT_TRUE(RunUntil(LM_COMPARE_DONE));
    // Replaced only when the published "#ver:" is higher than the installed one, counting an
    // untagged list as 0. For example, 12:13 replaces and 13:13 keeps.
    EXPECT_EQ(ReadFile(dir_ / "config/serverlist.ini"), row.replaced ? row.published : row.installed);
    const std::string log = ModuleLog();
    const std::string line = std::string("ServerList.ini ") +
                             "\xCF\xC2\xD4\xD8\xB3\xC9\xB9\xA6\xA3\xAC\xB5\xB1\xC7\xB0\xB0\xE6\xB1\xBE" +
                             row.logged + "\r\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    // The failed copy under the lock leaves one empty line.
    EXPECT_EQ(log.find(line + "\r\n") != std::string::npos, row.lock && row.readOnly) << log;
    // Cleared so the next row's DeleteTree of "config" starts from a writable file.
    if (row.readOnly) platform::fs::SetReadOnly("config\\serverlist.ini", false);
  }
  // Every request carried the "?r=" time.
  const char kLists[] = "/upda/xclient_unpack/bin/config/serverlist.ini?r=";
  const std::string access = engine_test::WaitForAccessLog(
      server_, [&](const std::string& log) { return Requests(log, kLists).size() >= std::size(rows); });
  EXPECT_EQ(Requests(access, kLists).size(), std::size(rows));
}

}  // namespace
