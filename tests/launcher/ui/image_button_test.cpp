// The buttons' states under the mouse, the commands they post to their
// owner, and which presses drag the window.
#include "launcher/ui/image_button.h"

#include <gtest/gtest.h>

#include <vector>

#include "launcher/ui/window_input.h"
#include "platform/message_loop.h"
#include "platform/path.h"
#include "tests/launcher/ui/test_pictures.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::MouseEvent;
using platform::MouseEventKind;

// A window of this thread that records the commands it is posted.
class CommandOwner {
 public:
  CommandOwner() {
    handle = platform::CreateWindow(
        "ButtonOwnerTest", "owner",
        [this](platform::WindowHandle, uint32_t message, platform::WParam w, platform::LParam) {
          if (message == platform::WM_COMMAND) commands.push_back(static_cast<int>(w));
          return platform::LResult(0);
        });
  }
  ~CommandOwner() { platform::DestroyWindow(handle); }
  // What was posted so far.
  std::vector<int> Commands() {
    platform::PumpMessagesUntil([] { return false; }, 50);
    return commands;
  }
  platform::WindowHandle handle = 0;
  std::vector<int> commands;
};

class ImageButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_test::UseOffscreenScreen();
    ui_test::WriteSolidBmp(dir_ / "strip.bmp", 80, 10, 0xFF808080);  // four frames of 20 x 10
    for (int i = 0; i < kButtonCount; ++i) {
      buttons_[i].Create(owner_.handle, i, platform::FromNativePath(dir_ / "strip.bmp"), 4, 100 + 40 * i,
                         100);
    }
  }
  ImageButton& Nine() { return buttons_[9]; }  // 460..480 x 100..110

  testing_support::TempDir dir_;
  CommandOwner owner_;
  std::array<ImageButton, kButtonCount> buttons_;
};

TEST_F(ImageButtonTest, HitTestIncludesTheEdges) {
  EXPECT_EQ(Nine().FrameWidth(), 20);
  EXPECT_TRUE(Nine().HitTest(460, 100));
  EXPECT_TRUE(Nine().HitTest(480, 110));
  EXPECT_FALSE(Nine().HitTest(481, 105));
  EXPECT_FALSE(Nine().HitTest(470, 99));
}

TEST_F(ImageButtonTest, StatesFollowTheMouse) {
  struct Row {
    const char* name;
    ButtonState before;
    bool leftDown, inside;
    ButtonState after;
    bool consumed;
  } rows[] = {
      {"hover", ButtonState::Normal, false, true, ButtonState::Hover, false},
      {"pressed from normal", ButtonState::Normal, true, true, ButtonState::Pressed, false},
      {"normal stays outside", ButtonState::Normal, false, false, ButtonState::Normal, false},
      {"pressed from hover", ButtonState::Hover, true, true, ButtonState::Pressed, false},
      {"hover left", ButtonState::Hover, false, false, ButtonState::Normal, false},
      {"held inside", ButtonState::Pressed, true, true, ButtonState::Pressed, true},
      {"released inside", ButtonState::Pressed, false, true, ButtonState::Hover, true},
      {"pressed and left", ButtonState::Pressed, true, false, ButtonState::Normal, false},
      {"disabled", ButtonState::Disabled, true, true, ButtonState::Disabled, false},
      {"hidden", ButtonState::Hidden, true, true, ButtonState::Hidden, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Nine().SetState(row.before);
    EXPECT_EQ(Nine().Mouse(row.leftDown, row.inside ? 470 : 600, 105), row.consumed);
    EXPECT_EQ(Nine().State(), row.after);
  }
  EXPECT_EQ(owner_.Commands(), std::vector<int>{9}) << "only the release inside posts";
}

struct Gesture {
  const char* name;
  std::vector<MouseEvent> events;
  std::vector<int> commands;
  ButtonState end;
};

TEST_F(ImageButtonTest, PressAndReleaseInsidePostsOnceAndOutsidePostsNothing) {
  const Gesture gestures[] = {
      {"click",
       {{MouseEventKind::Move, 470, 105, false},
        {MouseEventKind::Press, 470, 105, true},
        {MouseEventKind::Release, 470, 105, false}},
       {9},
       ButtonState::Hover},
      {"press, leave, release outside",
       {{MouseEventKind::Press, 470, 105, true},
        {MouseEventKind::Move, 700, 300, true},
        {MouseEventKind::Release, 700, 300, false}},
       {},
       ButtonState::Normal},
      {"pointer leaves the window",
       {{MouseEventKind::Move, 470, 105, false}, {MouseEventKind::Leave, 0, 0, false}},
       {},
       ButtonState::Normal},
  };
  for (const Gesture& gesture : gestures) {
    SCOPED_TRACE(gesture.name);
    for (ImageButton& button : buttons_) button.SetState(ButtonState::Normal);
    owner_.commands.clear();
    for (const MouseEvent& event : gesture.events) RouteMouse(buttons_, event);
    EXPECT_EQ(owner_.Commands(), gesture.commands);
    EXPECT_EQ(Nine().State(), gesture.end);
  }
}

TEST_F(ImageButtonTest, OnlyAPressOnNoButtonDragsTheWindow) {
  for (ImageButton& button : buttons_) button.SetState(ButtonState::Normal);
  buttons_[3].SetState(ButtonState::Hidden);
  struct Row {
    const char* name;
    MouseEvent event;
    bool drag;
  } rows[] = {
      {"background", {MouseEventKind::Press, 50, 300, true}, true},
      {"a button", {MouseEventKind::Press, 470, 105, true}, false},
      {"where a hidden button sits", {MouseEventKind::Press, 225, 105, true}, false},
      {"a move over the background", {MouseEventKind::Move, 50, 300, true}, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(RouteMouse(buttons_, row.event).startDrag, row.drag) << row.name;
  }
}

}  // namespace
