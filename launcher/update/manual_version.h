// "version.ini" of a manual update package: "<from version>|<to version>".
#pragma once

#include <string>

#include "common/tstring.h"

// Splits the text at every "|" and takes exactly two fields (nothing is
// trimmed). False, leaving both outputs, for any other count.
bool SplitManualVersion(const std::string& text, _tstringA& sourceVersion, _tstringA& targetVersion);

// Reads the file as text (CR LF arrives as LF). False only when it cannot be
// opened; a size outside 1 to 127 bytes or a bad field count is logged and
// keeps the previous versions.
bool ReadManualVersion(const std::string& path, _tstringA& sourceVersion, _tstringA& targetVersion);
