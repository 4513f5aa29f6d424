// Names in file lists and the download list: which are acceptable, and the
// transformations between a list name ("#..\\bin\\b.dll") and its download
// name ("#bin\\b.dll.gz").
#pragma once

#include <string>
#include <string_view>

// Null when `name` stays inside the game root; otherwise why it is refused.
// After an optional "#" and an optional "..\\", the rest must be relative
// components (either slash separates), none empty or made of dots and
// blanks only (".", "..", ".. "), with no drive or stream colon.
const char* WhyNameRefused(std::string_view name);

// "..\\data\\a.pak" -> "data\\a.pak.gz"; "#..\\bin\\b.dll" -> "#bin\\b.dll.gz".
std::string DownloadName(std::string_view listName);

// The inverse: a trailing ".gz" is cut, then "#..\\" or "..\\" goes in front.
std::string ListNameFromDownloadName(std::string_view downloadName);
