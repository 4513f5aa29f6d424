// Which of the window's mouse events the page gets: in its rectangle, and
// from a press on it to the release wherever that is.
#include "launcher/ui/page_input.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::MouseEventKind;

// The event to route and what Route must answer for it.
struct Step {
  MouseEventKind kind;
  int x, y;
  bool toPage, leavePage;
};

// Events are routed in order through one router, so each step's answer depends on the steps before
// it.
struct RouteCase {
  const char* name;
  std::vector<Step> steps;
};

class PageMouseRouterTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(PageMouseRouterTest, EachEventGoesWhereItBelongs) {
  // Rect is x, y, width, height, so 149 and 139 are the last pixels inside.
  const platform::Rect page{100, 100, 50, 40};  // x 100..149, y 100..139
  PageMouseRouter router;
  int i = 0;
  for (const Step& step : GetParam().steps) {
    // The fourth field is set only for presses, so moves and releases carry no pressed button.
    const PageMouse out = router.Route(page, {step.kind, step.x, step.y, step.kind == MouseEventKind::Press});
    // The step index in the message points at the failing event within the sequence.
    EXPECT_EQ(out.toPage, step.toPage) << "step " << i;
    EXPECT_EQ(out.leavePage, step.leavePage) << "step " << i;
    ++i;
  }
}

// Edges: x 99 misses and x 100 hits, and (149,139) is the last pixel in. Stepping out to x 150
// reports leavePage once; the next move at 160 reports nothing. A press on the page keeps sending
// events there, including the release at (10,10), and the move after that gets neither flag. A
// press outside never reaches the page. Wheel events are not captured, so a wheel outside after
// one inside leaves the page. A window Leave reports leavePage only once.
INSTANTIATE_TEST_SUITE_P(Cases, PageMouseRouterTest,
                         ::testing::Values(RouteCase{"EdgesInsideAndOut",
                                                     {{MouseEventKind::Move, 99, 100, false, false},
                                                      {MouseEventKind::Move, 100, 100, true, false},
                                                      {MouseEventKind::Move, 149, 139, true, false},
                                                      {MouseEventKind::Move, 150, 139, false, true},
                                                      {MouseEventKind::Move, 160, 139, false, false}}},
                                           RouteCase{"PressOnPageKeepsTheMouseUntilRelease",
                                                     {{MouseEventKind::Press, 120, 120, true, false},
                                                      {MouseEventKind::Move, 10, 10, true, false},
                                                      {MouseEventKind::Release, 10, 10, true, false},
                                                      {MouseEventKind::Move, 11, 10, false, false}}},
                                           RouteCase{"PressOutsideNeverReachesThePage",
                                                     {{MouseEventKind::Press, 10, 10, false, false},
                                                      {MouseEventKind::Release, 10, 10, false, false}}},
                                           RouteCase{"WheelGoesWhereThePointerIs",
                                                     {{MouseEventKind::Wheel, 120, 120, true, false},
                                                      {MouseEventKind::Wheel, 10, 10, false, true},
                                                      {MouseEventKind::Wheel, 11, 10, false, false}}},
                                           RouteCase{"PointerLeavingTheWindowLeavesThePage",
                                                     {{MouseEventKind::Move, 120, 120, true, false},
                                                      {MouseEventKind::Leave, 0, 0, false, true},
                                                      {MouseEventKind::Leave, 0, 0, false, false}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The keys go to the page while it has the pointer: over it, or pressed on
// it and not yet released.
TEST(PageKeysTest, FollowThePointer) {
  // Same rectangle as the routing cases: x 100..149, y 100..139.
  const platform::Rect page{100, 100, 50, 40};
  PageMouseRouter router;
  const struct {
    MouseEventKind kind;
    int x, y;
    bool over;
  } steps[] = {
      {MouseEventKind::Move, 10, 10, false},    {MouseEventKind::Move, 120, 120, true},
      {MouseEventKind::Press, 120, 120, true},  {MouseEventKind::Move, 10, 10, true},
      {MouseEventKind::Release, 10, 10, false}, {MouseEventKind::Wheel, 130, 110, true},
      {MouseEventKind::Leave, 0, 0, false},
  };
  int i = 0;
  for (const auto& step : steps) {
    // Route's answer is ignored here; only the router's state afterwards is checked.
    router.Route(page, {step.kind, step.x, step.y, step.kind == MouseEventKind::Press});
    // After a press on the page, the pointer stays over it while dragged to (10,10). The release
    // there clears it, the wheel at (130,110) sets it again, and Leave clears it.
    EXPECT_EQ(router.PointerOverPage(), step.over) << "step " << i++;
  }
}

}  // namespace
