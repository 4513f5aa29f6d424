// Message boxes and the open-file dialog on an open screen.
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <cstdio>

#include "platform/path.h"
#include "platform/qt/qt_internal.h"
#include "platform/screen.h"

namespace platform {
namespace qt {
namespace {

QMessageBox::StandardButtons ToQtButtons(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::Ok:
      return QMessageBox::Ok;
    case MessageBoxButtons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageBoxButtons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case MessageBoxButtons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageBoxButtons::RetryCancel:
      return QMessageBox::Retry | QMessageBox::Cancel;
    case MessageBoxButtons::AbortRetryIgnore:
      return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
  }
  return QMessageBox::Ok;
}

QMessageBox::StandardButton ToQtButton(MessageBoxAnswer answer) {
  switch (answer) {
    case MessageBoxAnswer::Ok:
      return QMessageBox::Ok;
    case MessageBoxAnswer::Cancel:
      return QMessageBox::Cancel;
    case MessageBoxAnswer::Abort:
      return QMessageBox::Abort;
    case MessageBoxAnswer::Retry:
      return QMessageBox::Retry;
    case MessageBoxAnswer::Ignore:
      return QMessageBox::Ignore;
    case MessageBoxAnswer::Yes:
      return QMessageBox::Yes;
    case MessageBoxAnswer::No:
      return QMessageBox::No;
  }
  return QMessageBox::Ok;
}

QMessageBox::Icon ToQtIcon(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::None:
      return QMessageBox::NoIcon;
    case MessageBoxIcon::Information:
      return QMessageBox::Information;
    case MessageBoxIcon::Warning:
      return QMessageBox::Warning;
    case MessageBoxIcon::Error:
      return QMessageBox::Critical;
    case MessageBoxIcon::Question:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

// The box closed without a button (Escape, the window's close): Cancel when
// the set has one, else its first button, as the target system answers.
MessageBoxAnswer ClosedAnswer(MessageBoxButtons buttons) {
  if (ToQtButtons(buttons) & QMessageBox::Cancel) return MessageBoxAnswer::Cancel;
  return DefaultAnswer(buttons);
}

MessageBoxAnswer FromQtButton(int button, MessageBoxButtons buttons) {
  for (MessageBoxAnswer answer :
       {MessageBoxAnswer::Ok, MessageBoxAnswer::Cancel, MessageBoxAnswer::Abort, MessageBoxAnswer::Retry,
        MessageBoxAnswer::Ignore, MessageBoxAnswer::Yes, MessageBoxAnswer::No}) {
    if (button == ToQtButton(answer) && (ToQtButtons(buttons) & ToQtButton(answer))) return answer;
  }
  return ClosedAnswer(buttons);
}

// "*.a;*.b" -> "*.a *.b", Qt's separator inside the parentheses.
QString PatternList(const QString& patterns) {
  return patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' ')).trimmed();
}

}  // namespace

MessageBoxAnswer ShowQtMessageBox(const MessageBoxRequest& box) {
  // Widgets live on the GUI thread only: a box asked for by a worker (an
  // install stage, the package check) is shown there while the worker waits.
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() != app->thread()) {
    MessageBoxAnswer answer = DefaultAnswer(box.buttons);
    QMetaObject::invokeMethod(
        app, [&box, &answer] { answer = ShowQtMessageBox(box); }, Qt::BlockingQueuedConnection);
    return answer;
  }
  QMessageBox dialog(ToQtIcon(box.icon), ToQString(box.title), ToQString(box.text), ToQtButtons(box.buttons));
  dialog.setDefaultButton(ToQtButton(DefaultAnswer(box.buttons)));
  return FromQtButton(dialog.exec(), box.buttons);
}

void InstallScreenMessageBoxes() {
  MessageBoxHandler previous = SetMessageBoxHandler(ShowQtMessageBox);
  // A handler the program installed (a test's) stays.
  if (previous) SetMessageBoxHandler(std::move(previous));
}

QString ToQtFileFilter(const std::string& filter) {
  QStringList parts = ToQString(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i].trimmed();
    QString patterns = PatternList(parts[i + 1]);
    if (name.isEmpty() && patterns.isEmpty()) break;  // the closing "||"
    if (patterns.isEmpty()) continue;
    // Qt takes the patterns from the name's last parentheses; a name that
    // already shows them stays as it is.
    static const QRegularExpression shown(QStringLiteral("\\(([^()]*)\\)$"));
    QRegularExpressionMatch match = shown.match(name);
    if (match.hasMatch() &&
        PatternList(match.captured(1).replace(QLatin1Char(' '), QLatin1Char(';'))) == patterns) {
      filters << name;
    } else {
      filters << (name.isEmpty() ? patterns : name + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
  }
  return filters.join(QStringLiteral(";;"));
}

bool ShowOpenFileDialog(const std::string& defaultExtension, const std::string& filter, std::string& path) {
  path.clear();
  QFileDialog dialog;
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilter(ToQtFileFilter(filter));
  // "*.xpack", ".xpack" and "xpack" all name the extension.
  QString suffix = ToQString(defaultExtension);
  while (suffix.startsWith(QLatin1Char('*')) || suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
  dialog.setDefaultSuffix(suffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = FromNativePath(dialog.selectedFiles().first().toStdString());
  return true;
}

}  // namespace qt

bool ChooseOpenFile(const std::string& defaultExtension, const std::string& filter, std::string& path) {
  path.clear();
  if (!qt::ScreenCanShowDialogs()) {
    std::fprintf(stderr, "open-file dialog: no screen to show it on\n");
    return false;
  }
  return qt::ShowOpenFileDialog(defaultExtension, filter, path);
}

}  // namespace platform
