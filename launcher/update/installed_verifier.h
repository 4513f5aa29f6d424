// The repair's decision: which installed files no longer hold what the
// installed lists say. Loose files and launcher files are hashed on disk;
// pack entries are inflated from the packs and their content hashed, as the
// game will read them. Nothing is written: the result is the list of entries
// to fetch again, handed to the normal update path by the caller.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "launcher/update/file_entry.h"

enum class Damage {
  kMissing,    // no such file, or no pack holds the entry
  kWrongSize,  // file length or the entry's uncompressed size
  kWrongMd5,   // content differs, or a pack entry does not inflate
};
const char* DamageText(Damage damage);

struct DamagedEntry {
  std::string name;  // the list's key
  Damage damage = Damage::kMissing;
};

struct DamageReport {
  std::vector<DamagedEntry> client;    // keys of "ClientFileList.xml"
  std::vector<DamagedEntry> launcher;  // keys of "LauncherFileList.xml"
  uint64_t checkedBytes = 0;           // bytes read from the disk
  bool cancelled = false;              // then the lists above are incomplete
  bool Empty() const { return client.empty() && launcher.empty(); }
};

struct VerifyOptions {
  // Files and entries are shared out among this many threads (the calling
  // one among them); the work is read and hash bound, one thread per core.
  int threads = 2;
  // Bytes checked so far of all; called from the working threads.
  std::function<void(uint64_t done, uint64_t total)> progress;
  // Set by another thread to stop early.
  const std::atomic<bool>* cancel = nullptr;
};

// Checks every entry of the two lists against the client below
// `launcherFolder` (launcher path with its trailing backslash). Entries keep
// the order of their maps in the report.
DamageReport VerifyInstalledFiles(const std::string& launcherFolder, const FileEntryMap& client,
                                  const FileEntryMap& launcher, const VerifyOptions& options);

// The same with the installed lists read from "LauncherCfg\\" (client
// entries set aside for updates left out, as the engine does). False when a
// list cannot be read.
bool VerifyInstalledLists(const std::string& launcherFolder, const VerifyOptions& options,
                          DamageReport& report);

// Where a list entry lives below the launcher folder: the name without its
// loose mark, "..\\" and the launcher folder's own name ("bin\\"), as the
// installer places loose files and launcher files.
std::string InstalledFilePath(const std::string& launcherFolder, const std::string& listName);
