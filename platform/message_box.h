// Message boxes. One call shows a box and returns the button chosen. What
// shows it is replaceable: by default the box is written to standard error
// and answered with its default button (headless programs); a GUI front end
// installs a handler that shows a real dialog, and tests one that records.
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class MessageBoxButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MessageBoxIcon { None, Information, Warning, Error, Question };
// The target system's answer numbers.
enum class MessageBoxAnswer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageBoxRequest {
  std::string text;   // launcher text (GBK)
  std::string title;  // launcher text (GBK)
  MessageBoxButtons buttons = MessageBoxButtons::Ok;
  MessageBoxIcon icon = MessageBoxIcon::None;
};

using MessageBoxHandler = std::function<MessageBoxAnswer(const MessageBoxRequest&)>;

MessageBoxAnswer ShowMessageBox(const std::string& text, const std::string& title,
                                MessageBoxButtons buttons = MessageBoxButtons::Ok,
                                MessageBoxIcon icon = MessageBoxIcon::None);

// The first button of the set, which a box answers when nobody chooses.
MessageBoxAnswer DefaultAnswer(MessageBoxButtons buttons);

// Installs a handler (an empty one restores the default); returns the one it
// replaces.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The system's own message box as a handler, where the system has one that
// needs no toolkit (Windows: MessageBoxW); empty elsewhere.
MessageBoxHandler SystemMessageBoxHandler();

// Installs a handler for the lifetime of this object.
class ScopedMessageBoxHandler {
 public:
  explicit ScopedMessageBoxHandler(MessageBoxHandler handler)
      : previous_(SetMessageBoxHandler(std::move(handler))) {}
  ~ScopedMessageBoxHandler() { SetMessageBoxHandler(std::move(previous_)); }
  ScopedMessageBoxHandler(const ScopedMessageBoxHandler&) = delete;
  ScopedMessageBoxHandler& operator=(const ScopedMessageBoxHandler&) = delete;

 private:
  MessageBoxHandler previous_;
};

}  // namespace platform
