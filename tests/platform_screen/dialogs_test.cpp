/*
 * Tests the Qt dialogs: conversion of Windows-style "|"-separated file filters to Qt's form,
 * message boxes closed by a chosen button or by Escape, and the public dialog calls with no one to
 * answer them. In the message box test, the answerer is queued before the blocking call and runs
 * inside the box's modal loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/qt/qt_internal.h"
#include "platform/screen.h"
#include "tests/platform_screen/screen_test_support.h"

namespace {

using platform::MessageBoxAnswer;
using platform::MessageBoxButtons;

TEST(ScreenDialogs, FileFiltersTakeQtsForm) {
  struct Row {
    const char* windows;
    const char* qt;
  } rows[] = {
      {"Text (*.x)|*.x||", "Text (*.x)"},
      {"Update package (*.xpack)|*.xpack|All files (*.*)|*.*||", "Update package (*.xpack);;All files (*.*)"},
      {"Packages|*.xpack;*.zip||", "Packages (*.xpack *.zip)"},
      // The shown patterns are not the real ones: Qt reads the last parentheses.
      {"Text (*.x)|*.y||", "Text (*.x) (*.y)"},
      {"Text (*.x)|*.x", "Text (*.x)"},
      {"", ""},
      // "补丁包" (patch package) in GBK.
      {"\xb2\xb9\xb6\xa1\xb0\xfc (*.xpack)|*.xpack||", "\xe8\xa1\xa5\xe4\xb8\x81\xe5\x8c\x85 (*.xpack)"},
  };
  // On failure each row names its input, so the failing filter is visible.
  for (const Row& r : rows)
    EXPECT_EQ(platform::qt::ToQtFileFilter(r.windows).toStdString(), r.qt) << r.windows;
}

TEST(ScreenDialogs, MessageBoxesAnswerWithTheButtonChosen) {
  ASSERT_TRUE(platform::OpenScreen());
  struct Row {
    MessageBoxButtons buttons;
    QMessageBox::StandardButton click;  // NoButton: closed with Escape
    MessageBoxAnswer answer;
  } rows[] = {
      {MessageBoxButtons::Ok, QMessageBox::Ok, MessageBoxAnswer::Ok},
      {MessageBoxButtons::Ok, QMessageBox::NoButton, MessageBoxAnswer::Ok},
      {MessageBoxButtons::OkCancel, QMessageBox::Cancel, MessageBoxAnswer::Cancel},
      {MessageBoxButtons::OkCancel, QMessageBox::NoButton, MessageBoxAnswer::Cancel},
      {MessageBoxButtons::YesNo, QMessageBox::Yes, MessageBoxAnswer::Yes},
      {MessageBoxButtons::YesNo, QMessageBox::No, MessageBoxAnswer::No},
      {MessageBoxButtons::YesNoCancel, QMessageBox::NoButton, MessageBoxAnswer::Cancel},
      {MessageBoxButtons::RetryCancel, QMessageBox::Retry, MessageBoxAnswer::Retry},
      {MessageBoxButtons::AbortRetryIgnore, QMessageBox::Ignore, MessageBoxAnswer::Ignore},
      {MessageBoxButtons::AbortRetryIgnore, QMessageBox::Abort, MessageBoxAnswer::Abort},
  };
  for (const Row& r : rows) {
    QString buttonsShown;
    // This runs once the box's modal loop processes events. With no modal box, exit(-1) ends that
    // loop instead of leaving the test waiting.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) {
        QCoreApplication::exit(-1);  // ends the dialog's loop: never wait for nobody
        return;
      }
      for (QAbstractButton* b : box->buttons()) buttonsShown += b->text() + QLatin1Char(' ');
      // NoButton rows reject the box as Escape does. The expected answer is Ok for an Ok-only box
      // and Cancel otherwise.
      if (r.click == QMessageBox::NoButton) {
        box->reject();
      } else {
        box->button(r.click)->click();
      }
    });
    // This call blocks until the queued lambda closes the box. The shown button texts go into the
    // failure message.
    EXPECT_EQ(platform::qt::ShowQtMessageBox({"text", "title", r.buttons, platform::MessageBoxIcon::Warning}),
              r.answer)
        << buttonsShown.toStdString();
  }
}

TEST(ScreenDialogs, NobodyToAnswerOffscreenSoBoxesAndFileDialogsStayHeadless) {
  ASSERT_TRUE(platform::OpenScreen());
  std::string path = "left over";
  // With no answerer queued, these calls are expected to return at once: no file is chosen and the
  // path is cleared. The box is expected to answer Yes.
  EXPECT_FALSE(platform::ChooseOpenFile("*.xpack", "Text (*.x)|*.x||", path));
  EXPECT_EQ(path, "");
  EXPECT_EQ(platform::ShowMessageBox("no one here", "t", MessageBoxButtons::YesNo), MessageBoxAnswer::Yes);
}

}  // namespace
