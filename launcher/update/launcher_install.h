// The launcher's own files: where a published entry is fetched to and
// installed, and the installation of one downloaded file.
#pragma once

#include <cstdint>
#include <string>

// The paths of a launcher list entry "..\\bin\\res\\skin.png".
struct LauncherEntryPaths {
  std::string relative;    // "bin\\res\\skin.png", under the update server and "PatchTemp"
  std::string folder;      // "bin\\res\\": the relative path up to its last backslash
  std::string targetName;  // "res\\skin.png", under the launcher folder
};

// False when the name does not lie in the launcher's folder on the server
// ("..\\bin\\" + a path), so nothing may be fetched or written for it.
bool LauncherPathsOf(const std::string& name, LauncherEntryPaths& paths);

// Largest uncompressed size installed; a larger claim is refused before
// anything is allocated.
constexpr uint32_t kMaxLauncherFileSize = 256u << 20;

// Inflates `stored` (a zlib stream that must give exactly `uncompressedSize`
// bytes) and writes it over `target` through a temporary file in the same
// folder, creating the folder. A target that a link would carry outside
// `gameRoot` is refused. False, with the reason in `why`, when nothing was
// installed.
bool InstallLauncherFile(const std::string& target, const std::string& stored, uint32_t uncompressedSize,
                         const std::string& gameRoot, std::string* why = nullptr);
