// The probe's walk through the mirrors of "NewUpdateCfg.xml" against a real
// nginx: which servers it asks, which one serves the rest of the run, and
// what it logs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/update/engine_texts.h"
#include "tests/launcher/update/engine_server_support.h"
#include "tests/launcher/update/engine_test_support.h"
#include "tests/support/raw_server.h"

namespace {

using engine_test::EngineTest;
using engine_test::InstallClient;
using engine_test::PublishedCfg;
using testing_support::NginxServer;
using testing_support::RawServer;

// Each mirror serves its numbered copies below this lower-case path, and Cfg prefixes it with "/"
// and the mirror name.
constexpr char kCfgDir[] = "/xclient_unpack/bin/launchercfg/";

// Several servers on one line of "NewUpdateCfg.xml".
std::string Line(const std::vector<std::string>& urls) {
  std::string text;
  // Puts closing and opening tags between URLs, so one line element holds several. For example
  // {"a","b"} gives "a</UpdateInfoURL><UpdateInfoURL>b", and an empty vector gives "".
  for (const std::string& url : urls) text += (text.empty() ? "" : "</UpdateInfoURL><UpdateInfoURL>") + url;
  return text;
}

// The configuration copies requested in the access log, in order.
std::vector<std::string> CfgRequests(const std::string& log) {
  std::vector<std::string> paths;
  // Skips the five characters of "\"GET " and takes the path up to the next space. Only paths
  // containing "/newupdatecfg" are kept, which leaves out server-list requests.
  for (size_t pos = 0; (pos = log.find("\"GET ", pos)) != std::string::npos;) {
    pos += 5;
    const std::string path = log.substr(pos, log.find(' ', pos) - pos);
    if (path.find("/newupdatecfg") != std::string::npos) paths.push_back(path);
  }
  return paths;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search restarts one past each hit, so overlaps count: Count("aaa", "aa") is 2.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class MirrorProbeTest : public EngineTest {
 protected:
  // "/good" holds copies 1 and 2; "/also" serves the same files; "/down"
  // answers 503; "/flaky" serves copy 1 and answers 503 for copy 2;
  // "/none" has nothing.
  MirrorProbeTest()
      : server_(
            "location /also/ { alias www/good/; }\n"
            "location /flaky/ { alias www/good/; }\n"
            "location = /flaky/xclient_unpack/bin/launchercfg/newupdatecfg_2.xml { return 503; }\n"
            "location /down/ { return 503; }\n") {
    // Only copies 1 and 2 exist, so every successful run ends by requesting copy 3, finding it
    // missing and taking 2 as the latest.
    server_.Put(std::string("good") + kCfgDir + "newupdatecfg_1.xml", PublishedCfg(1));
    server_.Put(std::string("good") + kCfgDir + "newupdatecfg_2.xml", PublishedCfg(2));
  }
  std::string Cfg(const std::string& mirror, int number) const {
    return "/" + mirror + kCfgDir + "newupdatecfg_" + std::to_string(number) + ".xml";
  }

  NginxServer server_;
};

TEST_F(MirrorProbeTest, ADownServerGivesWayToTheNextMirrorWhichServesTheRun) {
  ASSERT_TRUE(server_.running());
  // Its handler does nothing, so the connection is closed without an answer; hangUps counts these
  // connections.
  RawServer hangsUp([](int) {});  // accepts and closes: no answer
  // Nothing listens on this port, so the connection is refused before any request is logged; the
  // refused row therefore expects an empty request list.
  const std::string refused = "http://127.0.0.1:" + std::to_string(testing_support::FreeLoopbackPort());
  const std::string good = server_.Url("/good");
  struct Row {
    const char* name;
    std::vector<std::string> telecom;  // the chosen line
    std::vector<std::string> netcom;
    uint32_t message;
    std::string base;  // after the probe
    int switches;
    std::vector<std::string> requests;
    int hangUps;  // connections the hanging-up server took
  } rows[] = {
      {"no answer, then the line's next server: one attempt more",
       {hangsUp.Url(""), good},
       {server_.Url("/also")},
       LM_COMPARE_DONE,
       good,
       1,
       {Cfg("good", 1), Cfg("good", 2), Cfg("good", 3)},
       1},
      {"503, then the other line's servers",
       {server_.Url("/down")},
       {good, server_.Url("/also")},
       LM_COMPARE_DONE,
       good,
       1,
       {Cfg("down", 1), Cfg("good", 1), Cfg("good", 2), Cfg("good", 3)},
       0},
      {"down after its first copy: the next copy from the next server",
       {server_.Url("/flaky"), good},
       {},
       LM_COMPARE_DONE,
       good,
       1,
       {Cfg("flaky", 1), Cfg("flaky", 2), Cfg("good", 2), Cfg("good", 3)},
       0},
      {"a missing first copy is no reason to move on",
       {server_.Url("/none"), good},
       {},
       LM_NETWORK_ERROR,
       server_.Url("/none"),
       0,
       {Cfg("none", 1)},
       0},
      {"one server per line: the other line is not tried",
       {refused},
       {good},
       LM_NETWORK_ERROR,
       refused,
       0,
       {},
       0},
      {"every server down",
       {refused, server_.Url("/down")},
       {hangsUp.Url("")},
       LM_NETWORK_ERROR,
       hangsUp.Url(""),
       2,
       {Cfg("down", 1)},
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    received_.clear();
    // Earlier rows' requests stay in the access log. Counting them first lets only this row's
    // requests be compared.
    const size_t before = CfgRequests(server_.AccessLog()).size();
    const int hangUpsBefore = hangsUp.connections();
    // An empty netcom list reuses the telecom one, so both lines name the same servers.
    InstallClient("1", Line(row.telecom), Line(row.netcom.empty() ? row.telecom : row.netcom));
    // A new engine per row reads the configuration just installed rather than the last row's.
    NewEngine();
    ASSERT_TRUE(Init());
    engine_->SelectUpdateLine(1);
    // A longer wait, because a server that hangs up or refuses takes time before the probe moves
    // on.
    ASSERT_TRUE(RunUntil(row.message, 30000));
    EXPECT_EQ(engine_->GetBaseUrl(), row.base);

    // Waits until the access log has at least this row's expected number of new configuration
    // requests.
    const std::string access = engine_test::WaitForAccessLog(server_, [&](const std::string& log) {
      return CfgRequests(log).size() >= before + row.requests.size();
    });
    std::vector<std::string> made = CfgRequests(access);
    made.erase(made.begin(), made.begin() + static_cast<long>(before));
    EXPECT_EQ(made, row.requests);
    EXPECT_EQ(hangsUp.connections() - hangUpsBefore, row.hangUps);

    const std::string log = ClosedModuleLog();
    // Each move to another server is logged once with " is down (", so the count equals the row's
    // switches. For example, the flaky row moves once, after copy 2 answers 503.
    EXPECT_EQ(Count(log, " is down ("), static_cast<size_t>(row.switches)) << log;
    if (row.message == LM_COMPARE_DONE) {
      // Copy 3 is missing on every mirror, so the latest number is always "2" when the run
      // succeeds.
      EXPECT_EQ(engine_->GetLatestNumber(), "2");
      // The server list comes from the server that answered.
      EXPECT_NE(access.find("\"GET /good/xclient_unpack/bin/config/serverlist.ini?r="), std::string::npos);
    } else {
      // The failure names the last server tried.
      EXPECT_NE(log.find(row.base + "\\xclient_unpack\\Bin\\LauncherCfg\\NewUpdateCfg_1.xml "),
                std::string::npos)
          << log;
    }
  }
}

}  // namespace
