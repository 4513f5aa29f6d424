// The engine's start-up read of what is installed: the launcher list, the
// client list (without the set-aside entries) and "NewUpdateCfg.xml".
#pragma once

#include <string>
#include <vector>

#include "common/tstring.h"
#include "launcher/update/file_entry.h"

struct InstalledState {
  FileEntryMap launcherMap;
  FileEntryMap clientMap;
  _tstringA clientVersion;
  _tstringA innerVersion;
  std::vector<_tstringA> netcomUrls;
  std::vector<_tstringA> telecomUrls;
};

// Reads, in this order, `launcherFolder` + "LauncherCfg\\" +
// "LauncherFileList.xml", "ClientFileList.xml" and "NewUpdateCfg.xml" (its
// "RDTest" section) into `state`. The first that fails is logged with its
// own line and ends the read with false.
bool ReadInstalledState(const std::string& launcherFolder, InstalledState& state);
