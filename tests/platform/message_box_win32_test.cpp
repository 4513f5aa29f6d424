// The system's message box: the text and title arrive as the player reads
// them, and the button pressed is the answer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace {

constexpr uint32_t kIdNo = 7;  // the box's own command number for its No button

TEST(SystemMessageBox, AnswersWithTheButtonPressed) {
  platform::MessageBoxHandler box = platform::SystemMessageBoxHandler();
  ASSERT_TRUE(box);
  // "更新" as the title: found by FindWindow only if it reached the box intact.
  const std::string title = "\xB8\xFC\xD0\xC2";
  std::atomic<bool> pressed{false};
  // The first box of a Wine session waits for the desktop to start, which can
  // take seconds: the player looks for a minute, since the box cannot be
  // ended from here if it shows after the player gave up.
  std::thread player([&] {
    for (int i = 0; i < 6000 && !pressed; ++i) {
      const platform::WindowHandle shown = platform::FindWindow("#32770", title.c_str());
      if (shown != 0) {
        pressed = platform::PostMessage(shown, platform::WM_COMMAND, kIdNo, 0);
      } else {
        platform::SleepMs(10);
      }
    }
  });
  const platform::MessageBoxAnswer answer =
      box({"\xCA\xC7\xB7\xF1\xB8\xFC\xD0\xC2\xA3\xBF", title, platform::MessageBoxButtons::YesNo,
           platform::MessageBoxIcon::Question});
  player.join();
  ASSERT_TRUE(pressed) << "no box with the title was shown";
  EXPECT_EQ(answer, platform::MessageBoxAnswer::No);
}

}  // namespace
