// A build without the skinned window (the Windows build, until its front end
// comes): the status goes to standard error, and the boxes are the system's
// own unless the launcher is told to stay headless.
#include "launcher/app/headless_view.h"
#include "launcher/app/main/view_choice.h"
#include "platform/message_box.h"

void PrepareScreen() {
  if (HeadlessForced()) return;
  if (platform::MessageBoxHandler box = platform::SystemMessageBoxHandler())
    platform::SetMessageBoxHandler(box);
}

std::unique_ptr<IMainView> MakeView(const CPatchApp&, const LayoutValues&) {
  return std::make_unique<CHeadlessView>();
}
