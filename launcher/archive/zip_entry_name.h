// Names of zip entries: the key they are looked up by, and whether a name
// stays inside the folder it is extracted into.
#pragma once

#include <string>

namespace FileIO {

// The lookup key: every '\\' becomes '/' and ASCII capitals become small. The
// second byte of a GBK character is part of it and kept as it is, even when
// it is 0x5C or looks like a capital.
std::string NormaliseZipEntryName(const std::string& name);

// False for a name that would land outside the folder it is extracted into:
// empty or absolute names, drive letters (any ':'), and ".." components (or
// any other component of dots and spaces only, which the target system reads
// as one). Components are split as the file system splits the name, so a GBK
// character whose second byte is 0x5C is a character, not a separator.
bool IsSafeZipEntryName(const std::string& name);

}  // namespace FileIO
