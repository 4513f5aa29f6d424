#include <windows.h>

#include "platform/message_box.h"
#include "platform/text.h"

namespace platform {
namespace {

UINT ButtonsStyle(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::Ok:
      return MB_OK;
    case MessageBoxButtons::OkCancel:
      return MB_OKCANCEL;
    case MessageBoxButtons::YesNo:
      return MB_YESNO;
    case MessageBoxButtons::YesNoCancel:
      return MB_YESNOCANCEL;
    case MessageBoxButtons::RetryCancel:
      return MB_RETRYCANCEL;
    case MessageBoxButtons::AbortRetryIgnore:
      return MB_ABORTRETRYIGNORE;
  }
  return MB_OK;
}

UINT IconStyle(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::None:
      return 0;
    case MessageBoxIcon::Information:
      return MB_ICONINFORMATION;
    case MessageBoxIcon::Warning:
      return MB_ICONWARNING;
    case MessageBoxIcon::Error:
      return MB_ICONERROR;
    case MessageBoxIcon::Question:
      return MB_ICONQUESTION;
  }
  return 0;
}

std::wstring Wide(const std::string& gbk) {
  const std::u16string wide = text::AnsiToUtf16(gbk);
  return std::wstring(wide.begin(), wide.end());
}

}  // namespace

MessageBoxHandler SystemMessageBoxHandler() {
  return [](const MessageBoxRequest& request) {
    // Owned by nobody (the launcher's window may be hidden), but in front of
    // the other windows, as the launcher's boxes are the player's next step.
    const int answer =
        MessageBoxW(nullptr, Wide(request.text).c_str(), Wide(request.title).c_str(),
                    ButtonsStyle(request.buttons) | IconStyle(request.icon) | MB_SETFOREGROUND);
    // 0 means the box could not be shown: the set's default, as without a screen.
    return answer == 0 ? DefaultAnswer(request.buttons) : static_cast<MessageBoxAnswer>(answer);
  };
}

}  // namespace platform
