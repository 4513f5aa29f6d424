// Writing an installed file outside the packs: the update file's stream is
// inflated next to the target and renamed over it, so a failure leaves the
// old file as it was.
#pragma once

#include <functional>
#include <string>

#include "launcher/archive/update_file.h"

// Whether a target taken from an install list stays inside the working
// folder: relative, no drive, no ".." component.
bool IsSafeLooseTarget(const std::string& target);

// The file beside `target` that its content is written to first.
std::string LoosePartName(const std::string& target);

// Writes `file` inflated to `target` (relative to the working folder),
// creating its folders when missing. A target that a link would carry
// outside the game folder (the working folder's parent) is refused. Each
// failure is reported with one fixed text.
bool WriteLooseFile(const std::string& target, const UpdateFile& file,
                    const std::function<void(const std::string&)>& report);
