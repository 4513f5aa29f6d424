// Where the files of an unpacked full package go: each extracted file below
// "Install\\Tarn\\" becomes the client file of the same name in lower case,
// relative to the client folder. Decided for the whole package before any
// file moves, so a package with one unsafe name moves nothing.
#pragma once

#include <set>
#include <string>
#include <vector>

struct FullPackageMove {
  std::string from;  // the extracted file
  std::string to;    // client folder + client name
};

struct FullPackagePlan {
  std::vector<FullPackageMove> moves;
  // Each refused file with the reason, for the log.
  std::vector<std::string> refused;
};

// The client name of a path relative to the extraction folder
// ("Install/Tarn/Bin/Data.pak" -> "bin\\data.pak"): separators made single
// backslashes, ASCII capitals small (not the second bytes of characters),
// the leading "install\\tarn\\" removed. Empty when the path is not below
// that folder or the name would leave the client folder.
std::string FullPackageClientName(const std::string& relative);

// `files` are paths beginning with `extractionFolder`; `clientFolder` ends
// with a separator. Besides unsafe names, a destination is refused when it
// would pass through a symbolic link or leave the client folder once links
// are followed.
FullPackagePlan PlanFullPackageMoves(const std::set<std::string>& files, const std::string& extractionFolder,
                                     const std::string& clientFolder);
