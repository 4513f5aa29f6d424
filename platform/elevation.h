// Administrator rights. On Windows: the process token is elevated (before
// Vista: the user is in the Administrators group). What they give the
// launcher is the right to change its own program folder, so on POSIX the
// check answers exactly that: may this process write into the folder of the
// running program.
#pragma once

#include <string>

namespace platform {

bool IsElevated();
// May this process create and replace files in the folder (launcher path)?
bool CanWriteFolder(const std::string& folder);

}  // namespace platform
