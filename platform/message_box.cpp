/*
 * Routes every message box through one replaceable handler kept behind a mutex. ShowMessageBox
 * copies the installed handler under the lock and calls the copy afterwards. When no handler is
 * installed, the box is printed to standard error and answered with DefaultAnswer for its buttons.
 * SetMessageBoxHandler swaps the stored handler and returns the old one, which
 * ScopedMessageBoxHandler uses to put it back.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <mutex>

#include "platform/text.h"

namespace platform {
namespace {

const char* ButtonsName(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::Ok:
      return "OK";
    case MessageBoxButtons::OkCancel:
      return "OK/Cancel";
    case MessageBoxButtons::YesNo:
      return "Yes/No";
    case MessageBoxButtons::YesNoCancel:
      return "Yes/No/Cancel";
    case MessageBoxButtons::RetryCancel:
      return "Retry/Cancel";
    case MessageBoxButtons::AbortRetryIgnore:
      return "Abort/Retry/Ignore";
  }
  // Reached only for a value outside the enumerators, such as one cast from an int.
  return "OK";
}

const char* IconName(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::None:
      return "";
    case MessageBoxIcon::Information:
      // Each name ends in a space so that "%smessage box" prints "warning message box", while None
      // prints plain "message box".
      return "information ";
    case MessageBoxIcon::Warning:
      return "warning ";
    case MessageBoxIcon::Error:
      return "error ";
    case MessageBoxIcon::Question:
      return "question ";
  }
  return "";
}

// Headless: the box goes to standard error, in UTF-8, and nobody answers.
MessageBoxAnswer WriteToStandardError(const MessageBoxRequest& box) {
  std::fprintf(stderr, "[%smessage box] %s: %s [%s]\n", IconName(box.icon),
               text::AnsiToUtf8(box.title).c_str(), text::AnsiToUtf8(box.text).c_str(),
               ButtonsName(box.buttons));
  return DefaultAnswer(box.buttons);
}

std::mutex g_mutex;
MessageBoxHandler* g_handler = new MessageBoxHandler;  // outlives static destructors

}  // namespace

MessageBoxAnswer DefaultAnswer(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::Ok:
    case MessageBoxButtons::OkCancel:
      return MessageBoxAnswer::Ok;
    case MessageBoxButtons::YesNo:
    case MessageBoxButtons::YesNoCancel:
      return MessageBoxAnswer::Yes;
    case MessageBoxButtons::RetryCancel:
      return MessageBoxAnswer::Retry;
    case MessageBoxButtons::AbortRetryIgnore:
      return MessageBoxAnswer::Abort;
  }
  return MessageBoxAnswer::Ok;
}

MessageBoxAnswer ShowMessageBox(const std::string& text, const std::string& title, MessageBoxButtons buttons,
                                MessageBoxIcon icon) {
  MessageBoxRequest box{text, title, buttons, icon};
  MessageBoxHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Because the handler is copied rather than called under the lock, a handler may call
    // ShowMessageBox or SetMessageBoxHandler again without deadlocking on g_mutex.
    handler = *g_handler;
  }
  // Called unlocked: a box may be shown while another one is up.
  return handler ? handler(box) : WriteToStandardError(box);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // The old handler is moved out first so the caller gets it back. An empty handler stored here
  // makes ShowMessageBox fall back to standard error.
  MessageBoxHandler previous = std::move(*g_handler);
  *g_handler = std::move(handler);
  return previous;
}

}  // namespace platform
