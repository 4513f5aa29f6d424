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

// While one is alive (in any thread), ToNativePath remembers the folders it
// reads to match names (POSIX), so that a run over many files in few folders
// reads each folder once rather than once per file. The layer's own creating,
// renaming and removing keep what it remembers up to date; a name it found is
// checked to still be there before use, and a name it did not find is trusted
// only while the folder's inode and times are unchanged. Changes by another
// process within the same clock tick as one of this process's own changes to
// that folder may go unseen: a name then missed is made beside its other-case
// twin, never over it, so nothing is lost. Hold one for one run of work (a
// download, an install), not for the program's life. No effect on Windows.
class PathLookupScope {
 public:
  PathLookupScope();
  ~PathLookupScope();
  PathLookupScope(const PathLookupScope&) = delete;
  PathLookupScope& operator=(const PathLookupScope&) = delete;
};

// System path -> launcher path: UTF-8 becomes GBK, '/' becomes '\\'.
std::string FromNativePath(std::string_view native);

// Case-insensitive comparison of two names as the target file system does it
// (ASCII letters only; other bytes must match).
bool NamesEqualNoCase(std::string_view a, std::string_view b);

}  // namespace platform
