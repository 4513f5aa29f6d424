/*
 * Tests the Qt dialogs: Windows-style "|"-separated file filters turned into Qt name filters,
 * message boxes answered by a button, a box asked for from a worker thread, the open-file dialog's
 * returned path, and the calls made with no answerer queued. Each interactive test queues its
 * answerer on the GUI event loop before the blocking call, because that call returns only once the
 * dialog closes. The answerer acts when the dialog's own modal loop runs. If no dialog is found,
 * it exits that loop with -1 so the test cannot hang.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/qt/qt_internal.h"
#include "platform/screen.h"
#include "tests/platform_screen/screen_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::MessageBoxAnswer;
using platform::MessageBoxButtons;

// Each row pairs a description with its patterns. The closing "||" is optional, as the fifth row
// shows, and an empty filter gives an empty result. In the third row, ";"-separated patterns come
// out space-separated inside parentheses added after a description that has none.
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
    // A zero-delay single shot runs only once control is back in an event loop, which here is the
    // message box's own modal loop, so the box is already the active modal widget.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) {
        QCoreApplication::exit(-1);  // ends the dialog's loop: never wait for nobody
        return;
      }
      // The button texts are kept only for the failure message, so a wrong answer shows which
      // buttons the box actually offered.
      for (QAbstractButton* b : box->buttons()) buttonsShown += b->text() + QLatin1Char(' ');
      // Rejecting is the Escape path. The rows expect an Ok-only box to answer Ok and every box
      // with Cancel to answer Cancel.
      if (r.click == QMessageBox::NoButton) {
        box->reject();
      } else {
        box->button(r.click)->click();
      }
    });
    EXPECT_EQ(platform::qt::ShowQtMessageBox({"text", "title", r.buttons, platform::MessageBoxIcon::Warning}),
              r.answer)
        << buttonsShown.toStdString();
  }
}

// Install stages ask for boxes on their own threads: the box is made and
// answered on the GUI thread while the stage waits for the answer.
TEST(ScreenDialogs, ABoxAskedForByAWorkerIsShownOnTheGuiThread) {
  ASSERT_TRUE(platform::OpenScreen());
  QThread* madeOn = nullptr;
  QTimer clicker;
  // The timer keeps polling every 20 ms and does nothing until a box is modal, because the worker
  // may not have asked for it yet. It records the thread that owns the box.
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    madeOn = box->thread();
    box->button(QMessageBox::No)->click();
  });
  clicker.start(20);
  // The atomic flag is written by the worker and polled here. answer is a plain variable and is
  // read only after join.
  std::atomic<bool> answered{false};
  MessageBoxAnswer answer = MessageBoxAnswer::Ok;
  std::thread worker([&] {
    answer = platform::qt::ShowQtMessageBox({"from a worker", "title", MessageBoxButtons::YesNo});
    answered = true;
  });
  QElapsedTimer waited;
  waited.start();
  while (!answered && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(answered) << "the worker still waits for its box";
  worker.join();
  EXPECT_EQ(answer, MessageBoxAnswer::No);
  EXPECT_EQ(madeOn, QCoreApplication::instance()->thread());
}

TEST(ScreenDialogs, TheOpenFileDialogGivesALauncherPathWithTheDefaultExtension) {
  ASSERT_TRUE(platform::OpenScreen());
  testing_support::TempDir dir;
  // "补丁" (patch): the player types the name without its extension.
  testing_support::WriteFile(dir / "\xe8\xa1\xa5\xe4\xb8\x81.xpack", "x");
  testing_support::WriteFile(dir / "other.txt", "x");
  struct Row {
    const char* typed;  // null: cancelled
    bool chosen;
    std::string path;
  } rows[] = {
      {"\xe8\xa1\xa5\xe4\xb8\x81", true, screen_test::LauncherPath(dir / "\xe8\xa1\xa5\xe4\xb8\x81.xpack")},
      {nullptr, false, ""},
  };
  // A refused name brings up a warning box over the dialog: end both.
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
  guard.start(10000);
  for (const Row& r : rows) {
    QStringList filters;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) {
        QCoreApplication::exit(-1);
        return;
      }
      filters = dialog->nameFilters();
      // Pointing the dialog at the temp folder lets the bare typed name resolve to the file
      // written there.
      dialog->setDirectory(QString::fromStdString(dir.path()));
      if (!r.typed) return dialog->reject();
      dialog->selectFile(QString::fromUtf8(r.typed));
      static_cast<QDialog*>(dialog)->accept();  // as the Open button does
    });
    // Both rows expect the seed to be overwritten: with the chosen path, or with "" on cancel.
    std::string path = "left over";
    EXPECT_EQ(platform::qt::ShowOpenFileDialog("*.xpack", "Update package (*.xpack)|*.xpack||", path),
              r.chosen);
    EXPECT_EQ(path, r.path);
    // Only the given filter reaches the dialog, converted. No extra entries are added.
    EXPECT_EQ(filters, QStringList{QStringLiteral("Update package (*.xpack)")});
  }
}

// No answerer is queued, so the test expects both public calls to return at once: no file is
// chosen, the path is cleared, and the box gives Yes.
TEST(ScreenDialogs, NobodyToAnswerOffscreenSoBoxesAndFileDialogsStayHeadless) {
  ASSERT_TRUE(platform::OpenScreen());
  std::string path = "left over";
  EXPECT_FALSE(platform::ChooseOpenFile("*.xpack", "Text (*.x)|*.x||", path));
  EXPECT_EQ(path, "");
  EXPECT_EQ(platform::ShowMessageBox("no one here", "t", MessageBoxButtons::YesNo), MessageBoxAnswer::Yes);
}

}  // namespace
