// A build without the skinned window: the status goes to standard error.
#include "launcher/app/headless_view.h"
#include "launcher/app/main/view_choice.h"

void PrepareScreen() {}

std::unique_ptr<IMainView> MakeView(const CPatchApp&, const LayoutValues&) {
  return std::make_unique<CHeadlessView>();
}
