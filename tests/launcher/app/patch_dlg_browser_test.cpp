// The layout's web page through the window's controller: made at start when
// the layout names one, asked about only once the window has been painted,
// shown once when ready with its rectangle grown by 10 repainted; a page
// that cannot be made or never completes leaves the window as it is.
#include <gtest/gtest.h>

#include "tests/launcher/app/patch_dlg_fixture.h"

namespace patch_dlg_test {
namespace {

struct BrowserCase {
  const char* name;
  const char* url;
  bool made;
  int readyOnAsk;  // 0: never ready
};

class PatchDlgBrowserTest : public PatchDlgHandlersTest, public ::testing::WithParamInterface<BrowserCase> {
 protected:
  void Adjust(PatchDlgSettings&) override {
    layout_.values.browserUrl = GetParam().url;
    layout_.values.browserRect = {36, 104, 748, 532};  // x, y, width, height
    view_.browserMade = GetParam().made;
    view_.readyOnAsk = GetParam().readyOnAsk;
  }
};

TEST_P(PatchDlgBrowserTest, PageShownOnceWhenReadyAfterTheWindowIsPainted) {
  const BrowserCase& row = GetParam();
  const bool asked = *row.url != '\0' && row.made;
  const bool shows = asked && row.readyOnAsk > 0;
  // The window is shown (the fixture waited for it); the paint timer goes on,
  // and a few ticks more show that nothing follows.
  platform::PumpMessagesUntil([&] { return shows ? !view_.browserShown.empty() : view_.readyAsks >= 4; },
                              asked ? 10000 : 300);
  platform::PumpMessagesUntil([] { return false; }, 300);

  if (*row.url == '\0') {
    EXPECT_TRUE(view_.browserRequests.empty());
  } else {
    ASSERT_EQ(view_.browserRequests, std::vector<std::string>{row.url});
    EXPECT_EQ(view_.browserArea.x, 36);
    EXPECT_EQ(view_.browserArea.y, 104);
    EXPECT_EQ(view_.browserArea.width, 748);
    EXPECT_EQ(view_.browserArea.height, 532);
  }
  EXPECT_EQ(view_.readyAsksBeforePaint, 0);
  if (!asked) {
    EXPECT_EQ(view_.readyAsks, 0);
  }
  if (shows) {
    EXPECT_EQ(view_.readyAsks, row.readyOnAsk) << "asked no more once shown";
    ASSERT_EQ(view_.browserShown.size(), 1u);
    const platform::Rect& r = view_.browserShown[0];
    EXPECT_EQ(r.x, 26);
    EXPECT_EQ(r.y, 94);
    EXPECT_EQ(r.width, 768);
    EXPECT_EQ(r.height, 552);
  } else {
    EXPECT_TRUE(view_.browserShown.empty());
  }
  EXPECT_TRUE(view_.visible) << "the window stays shown";
  EXPECT_FALSE(dlg_->IsClosed());
}

INSTANTIATE_TEST_SUITE_P(Cases, PatchDlgBrowserTest,
                         ::testing::Values(BrowserCase{"NoAddress", "", true, 1},
                                           BrowserCase{"ReadyAtOnce", "http://127.0.0.1:9/news/", true, 1},
                                           BrowserCase{"ReadyOnTheThirdAsk", "http://127.0.0.1:9/news/", true,
                                                       3},
                                           BrowserCase{"NeverReady", "http://127.0.0.1:9/news/", true, 0},
                                           BrowserCase{"CannotBeMade", "http://127.0.0.1:9/news/", false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace patch_dlg_test
