// Administrator rights. What they give the launcher on its target system is
// the right to change its own program folder; here the check answers exactly
// that: may this process write into the folder of the running program.
#pragma once

#include <string>

namespace platform {

bool IsElevated();
// May this process create and replace files in the folder (launcher path)?
bool CanWriteFolder(const std::string& folder);

}  // namespace platform
