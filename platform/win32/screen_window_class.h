// The class of the screen's composed window (platform/win32/screen/). Shared
// with the window layer: the composed window carries the program's title too,
// but it is a picture, not a peer, and lookups for peers skip it.
#pragma once

namespace platform::win32 {

inline constexpr wchar_t kLayeredWindowClass[] = L"LauncherLayeredWindow";

}  // namespace platform::win32
