/*
 * Checks that ShowMessageBox hands each request to the innermost installed handler. With no
 * handler installed, a default one writes the box to standard error and answers with the first
 * button. ScriptedBoxes installs a handler for its own lifetime through ScopedMessageBoxHandler,
 * records each request and pops answers from a queue. Once the queue is empty it falls back to
 * DefaultAnswer. Handlers nest: an inner one takes over, and the outer one gets boxes again when
 * the inner scope ends.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

using platform::MessageBoxAnswer;
using platform::MessageBoxButtons;
using platform::MessageBoxIcon;
using platform::MessageBoxRequest;

// Records every box and answers from a script, as the launcher's tests will.
class ScriptedBoxes {
 public:
  // The lambda captures this and uses boxes and answers_. Both are declared before scope_, so both
  // are built before the handler is installed.
  explicit ScriptedBoxes(std::deque<MessageBoxAnswer> answers)
      : answers_(std::move(answers)), scope_([this](const MessageBoxRequest& box) {
          boxes.push_back(box);
          if (answers_.empty()) return platform::DefaultAnswer(box.buttons);
          MessageBoxAnswer a = answers_.front();
          answers_.pop_front();
          return a;
        }) {}
  std::vector<MessageBoxRequest> boxes;

 private:
  std::deque<MessageBoxAnswer> answers_;
  // Declared last, so it is destroyed first: the handler is removed before the members its lambda
  // uses are gone.
  platform::ScopedMessageBoxHandler scope_;
};

TEST(MessageBox, AnInstalledHandlerSeesEveryBoxAndAnswersAsScripted) {
  ScriptedBoxes script({MessageBoxAnswer::No, MessageBoxAnswer::Cancel});
  // "错误" (error) in GBK, as the launcher spells its titles.
  const std::string title = "\xb4\xed\xce\xf3";
  EXPECT_EQ(platform::ShowMessageBox("Fetcher.exe is missing", title, MessageBoxButtons::YesNo,
                                     MessageBoxIcon::Error),
            MessageBoxAnswer::No);
  EXPECT_EQ(platform::ShowMessageBox("second", "t", MessageBoxButtons::OkCancel), MessageBoxAnswer::Cancel);
  EXPECT_EQ(platform::ShowMessageBox("third", "t"), MessageBoxAnswer::Ok);  // script used up: default
  ASSERT_EQ(script.boxes.size(), 3u);
  EXPECT_EQ(script.boxes[0].text, "Fetcher.exe is missing");
  EXPECT_EQ(script.boxes[0].title, title);
  EXPECT_EQ(script.boxes[0].buttons, MessageBoxButtons::YesNo);
  EXPECT_EQ(script.boxes[0].icon, MessageBoxIcon::Error);
  EXPECT_EQ(script.boxes[2].buttons, MessageBoxButtons::Ok);
}

TEST(MessageBox, HandlersNestAndTheDefaultWritesToStandardError) {
  std::vector<std::string> outer;
  {
    platform::ScopedMessageBoxHandler first([&](const MessageBoxRequest& b) {
      outer.push_back(b.text);
      return MessageBoxAnswer::Ok;
    });
    {
      ScriptedBoxes inner({MessageBoxAnswer::Retry});
      // Only the inner handler sees this box. That outer ends up holding just "to outer" shows
      // that first got nothing while inner was installed.
      platform::ShowMessageBox("to inner", "t", MessageBoxButtons::RetryCancel);
      EXPECT_EQ(inner.boxes.size(), 1u);
    }
    platform::ShowMessageBox("to outer", "t");
  }
  EXPECT_EQ(outer, std::vector<std::string>{"to outer"});

  // No handler is left installed here, so the default runs. It writes one line tagged with the
  // icon and listing the buttons, and answers Yes, the first button of YesNoCancel.
  testing::internal::CaptureStderr();
  MessageBoxAnswer answer = platform::ShowMessageBox("\xb4\xed\xce\xf3", "warning",
                                                     MessageBoxButtons::YesNoCancel, MessageBoxIcon::Warning);
  std::string written = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, MessageBoxAnswer::Yes);
  EXPECT_EQ(written, "[warning message box] warning: \xe9\x94\x99\xe8\xaf\xaf [Yes/No/Cancel]\n");
}

TEST(MessageBox, TheDefaultAnswerIsTheFirstButton) {
  struct Row {
    MessageBoxButtons buttons;
    MessageBoxAnswer answer;
  } rows[] = {
      {MessageBoxButtons::Ok, MessageBoxAnswer::Ok},
      {MessageBoxButtons::OkCancel, MessageBoxAnswer::Ok},
      {MessageBoxButtons::YesNo, MessageBoxAnswer::Yes},
      {MessageBoxButtons::YesNoCancel, MessageBoxAnswer::Yes},
      {MessageBoxButtons::RetryCancel, MessageBoxAnswer::Retry},
      {MessageBoxButtons::AbortRetryIgnore, MessageBoxAnswer::Abort},
  };
  for (const Row& row : rows) EXPECT_EQ(platform::DefaultAnswer(row.buttons), row.answer);
}

}  // namespace
