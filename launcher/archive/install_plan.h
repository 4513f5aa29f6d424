// An install decided before its first write: for each item of a download
// list, its update file and where it goes, and whether the packs, the folders
// and the disk can take it all. An install that names something it cannot
// place is refused whole, so a refusal leaves packs and files as they were;
// what can only fail while writing (a stream that does not inflate, a write
// error) ends the run uncommitted, and the next run installs it all again.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/tstring.h"

class ResourcePack;

struct InstallStep {
  _tstringA item;        // as the download list names it
  bool packFile = true;  // else a loose file ("#" items)
  _tstringA updateFile;  // the downloaded file, below the base folder
  // The pack entry, or the loose file relative to the working folder (the
  // running launcher's own program is written beside it as ".new").
  std::string target;
  bool replacesLauncher = false;
  bool missing = false;  // no update file: reported and skipped
};

struct InstallRefusal {
  std::vector<std::string> reasons;  // log lines, the last naming the item
  bool tellPlayer = false;           // the last line is shown in a box too
};

struct InstallPlan {
  std::vector<InstallStep> steps;
  std::optional<InstallRefusal> refusal;
};

struct InstallPlanInput {
  _tstringA baseFolder;
  std::vector<_tstringA> items;
  // The packs as opened for the install, directories loaded.
  const ResourcePack* packs = nullptr;
  int packCount = 0;
  // Signed releases: each item's content MD5 by its lower-case name; every
  // update file is read whole and checked against it.
  const std::map<std::string, std::string>* expectedMd5 = nullptr;
  // What the disk holding the working folder can still take; unknown: not
  // checked.
  std::optional<uint64_t> freeBytes;
};

InstallPlan PlanInstall(const InstallPlanInput& input);
