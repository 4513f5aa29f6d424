// Folding installed files back into the installed lists, and the client
// entries that take no part in updates.
#pragma once

#include <string>

#include "launcher/update/file_entry.h"

// Removes the entries under "..\\vq\\" from the client map; returns how many.
size_t SetAsideEntries(FileEntryMap& clientMap);

// Stores each download-list entry in the client map under its list name
// (ListNameFromDownloadName), replacing an entry of the same name.
void MergeDownloadedEntries(const FileEntryList& downloaded, FileEntryMap& clientMap);

// Merges, then saves the whole client map to `patchTempDir` +
// "TmpClientFileList.xml". The result is the save's.
bool SaveTmpClientFileList(const FileEntryList& downloaded, FileEntryMap& clientMap,
                           const std::string& patchTempDir);

// Stores each selected entry of the launcher change list in the launcher map
// under its name, replacing an entry of the same name.
void MergeLauncherEntries(const FileEntryList& changeList, FileEntryMap& launcherMap);

// Merges, then saves the launcher map over `launcherFolder` + "LauncherCfg\\"
// + "LauncherFileList.xml". The result is the save's.
bool SaveLauncherFileList(const FileEntryList& changeList, FileEntryMap& launcherMap,
                          const std::string& launcherFolder);
