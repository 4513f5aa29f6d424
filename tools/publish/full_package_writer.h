// The full client package of a release: the client's program folder ("Bin")
// as the launcher leaves it after installing the release (packs filled,
// loose and launcher files in place, the release's lists and configuration),
// held below "Install/Tarn/" in a 7z archive written by the system's 7z.
#pragma once

#include <string>
#include <vector>

#include "launcher/update/file_entry.h"
#include "tools/publish/release_files.h"
#include "tools/publish/release_signer.h"

struct FullPackageSource {
  std::vector<ReleaseFile> files;              // the release's files (launcher files copied as they are)
  FileEntryMap clientList;                     // published client list
  FileEntryMap launcherList;                   // published launcher list
  std::string updateFiles;                     // the tree whose ClientFilePath names hold the update files
  std::string config;                          // the stamped "NewUpdateCfg.xml"
  std::string serverList;                      // "serverlist.ini" to install; empty: none
  const ReleaseSigningKey* signing = nullptr;  // null: no signed content list
};

// Writes the archive through a temporary name renamed into place, so a
// failed run leaves no half package. `files` counts the files it holds.
bool WriteFullPackage(const std::string& path, const FullPackageSource& source, size_t& files,
                      std::string& error);
