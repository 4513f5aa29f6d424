// Launcher paths are Windows-style narrow paths built by concatenation
// ("LauncherCfg\\PatchTemp\\", "..\\data\\a.pak"), in GBK, relative to the
// working directory. The layer maps them to the system's names at its edge.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Launcher path -> system path, in UTF-8 on every system. POSIX: separators
// become '/', and each existing component is matched without regard to case
// (as the target file system matches names); missing components are kept as
// given. Windows: separators become '\\'; the file system ignores case
// itself.
std::string ToNativePath(std::string_view path);

// System path -> launcher path: UTF-8 becomes GBK, '/' becomes '\\'.
std::string FromNativePath(std::string_view native);

// Case-insensitive comparison of two names as the target file system does it
// (ASCII letters only; other bytes must match).
bool NamesEqualNoCase(std::string_view a, std::string_view b);

}  // namespace platform
