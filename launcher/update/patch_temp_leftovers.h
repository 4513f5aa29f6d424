// What earlier runs left in "PatchTemp", removed when the next run starts.
// A run's files there serve that run only, except an unfinished client
// download: its download list and the files it names that are not yet
// installed (whole, or as the downloader's ".part" or ".delta.part") let the next run resume
// instead of fetching them again. Logs, error logs and "NewIncCfg.xml" stay,
// as after the clean-up.
#pragma once

#include <string>
#include <vector>

struct LeftoverPlan {
  std::vector<std::string> deleted;  // files, launcher paths
  std::vector<std::string> kept;     // files of the unfinished download
  std::vector<std::string> links;    // symbolic links, removed without following them
  std::vector<std::string> folders;  // sub-folders to remove once empty, deepest first
};

// Decides, for `launcherFolder` (with its trailing backslash), without
// changing anything. An entry of "TmpDownloadList.xml" is installed when
// the installed "ClientFileList.xml" records it with the same MD5; an
// unreadable installed list counts nothing as installed.
LeftoverPlan PlanLeftoverCleanup(const std::string& launcherFolder);

// Deletes what the plan says (read-only files too) and removes the emptied
// folders; the number of files that could not be deleted.
size_t ApplyLeftoverCleanup(const LeftoverPlan& plan);
