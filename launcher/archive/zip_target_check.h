// Extraction must not be carried out of its folder by a symbolic link that
// is already there (the archive itself never makes one).
#pragma once

#include <string>

namespace FileIO {

// Whether writing `target` for the entry `entryName` would pass through a
// symbolic link: the target itself, or one of the folders the entry's name
// spells out at the end of the target. Folders above those are the caller's
// choice and are not looked at.
bool ZipTargetPassesLink(const std::string& target, const std::string& entryName);

}  // namespace FileIO
