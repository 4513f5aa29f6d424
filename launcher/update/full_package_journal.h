// The moves of an unpacked full package, written down before the first one.
// A run cut short by a failure or a kill is finished by the next start from
// this list, so the client folder never stays part one release, part
// another: the files that declare the installed release move last.
#pragma once

#include <string>
#include <vector>

#include "launcher/update/full_package_plan.h"

namespace full_package_journal {

// In the download folder, beside the unpacked payload.
inline constexpr char kName[] = "FullPackage.moves";

// Puts the moves in their safe order: everything else first, then the
// configuration folder's files, the update configuration (which names the
// installed version) last. The running program (`programName`, in
// `clientFolder`) is never written over: its new copy goes to ".new", which
// the restart puts in place, and an identical copy does not move at all.
// True when the package brings a new running program.
bool Arrange(std::vector<FullPackageMove>& moves, const std::string& clientFolder,
             const std::string& programName);

// Written whole or not at all; false (logged) when it could not be.
bool Write(const std::string& path, const std::vector<FullPackageMove>& moves);
// False for a missing, damaged or foreign list, or one naming a source
// outside `downloadFolder` or a target outside `clientFolder`.
bool Read(const std::string& path, const std::string& downloadFolder, const std::string& clientFolder,
          std::vector<FullPackageMove>& moves);

// Makes each move in order; one made before (its source gone, its target
// there) counts as made. Stops at the first that fails (logged): what
// follows it, the release's own files among them, stays for the next try.
bool Apply(const std::vector<FullPackageMove>& moves, const std::string& clientFolder);

enum class Resumed { kNothing, kFinished, kFailed };
// At start: finishes the moves a list left in `clientFolder`'s download
// folder; when all are made, the download folder goes.
Resumed Resume(const std::string& clientFolder);

}  // namespace full_package_journal
