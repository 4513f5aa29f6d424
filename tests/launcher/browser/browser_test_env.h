// What the page tests share: a widgets application on the offscreen
// platform with the web engine's switches for root and no GPU, a window
// view with a plain black background, and serving Qt's events for a bounded
// time.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "launcher/ui/windowed_view.h"
#include "tests/launcher/browser/serve_until.h"
#include "tests/support/temp_dir.h"

namespace browser_test {

inline constexpr platform::Argb kBackground = 0xFF000000;
inline constexpr int kWidth = 400, kHeight = 300;

// Makes the application once per process.
void UseOffscreenWebEngine();

// A view of kWidth x kHeight on kBackground whose window only counts; ready
// and not hidden, so that Paint composes.
std::unique_ptr<CWindowedView> MakeView(const testing_support::TempDir& dir);

// "<html>" page filling the viewport with `colour` ("#rrggbb") and `body`.
std::string Page(const std::string& colour, const std::string& body = "");

}  // namespace browser_test
