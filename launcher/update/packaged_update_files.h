// An offline package brings the client's update files under their download
// names ("data\\a.pak.gz", "#bin\\b.dll.gz", or without the "#"), where the
// downloader program looks for them without "#" and ".gz". Before it is told
// to fetch, each packaged file is moved to that place, so the downloader
// finds it there, checks it and fetches nothing.
#pragma once

#include <string>
#include <vector>

#include "launcher/update/file_entry.h"

struct PackagedFileMove {
  std::string from;  // launcher paths
  std::string to;
};

// For `launcherFolder` (with its trailing backslash) and the download list's
// entries, without changing anything: a file already in the downloader's
// place stays; names that would leave "PatchTemp" are left to the
// downloader, which refuses them.
std::vector<PackagedFileMove> PlanPackagedFileMoves(const std::string& launcherFolder,
                                                    const FileEntryList& downloads);

// The number of moves that failed.
size_t ApplyPackagedFileMoves(const std::vector<PackagedFileMove>& moves);
