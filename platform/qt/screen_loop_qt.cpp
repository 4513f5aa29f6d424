// Qt's event loop drives the thread's window messages: the queue's descriptor
// wakes it for messages and due timers alike.
#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>

#include "platform/message_loop.h"
#include "platform/qt/qt_internal.h"
#include "platform/screen.h"

namespace platform {

int RunScreenMessageLoop() {
  if (!QCoreApplication::instance()) return RunMessageLoop();
  QSocketNotifier notifier(MessageLoopFd(), QSocketNotifier::Read);
  // Also called from loops nested in a handler (a dialog): the descriptor
  // stays readable while anything waits, so every loop keeps serving it.
  QObject::connect(&notifier, &QSocketNotifier::activated, [] {
    int code = 0;
    // exit() ends every running Qt loop of the thread, as a quit message
    // ends the modal loops it passes on its way out.
    if (!DispatchPendingMessages(&code)) QCoreApplication::exit(code);
  });
  if (QThread::currentThread()->loopLevel() == 0 &&
      QCoreApplication::instance()->thread() == QThread::currentThread()) {
    // The outermost loop is the application's: it clears the mark exit()
    // leaves, which would otherwise end every later loop (a dialog's) at once.
    return QCoreApplication::exec();
  }
  QEventLoop loop;
  return loop.exec();
}

}  // namespace platform
