// The installed content of a client list entry, read whole from where the
// installer put it: a loose file from the disk, a pack entry inflated from
// the first pack that holds it (the order the installer fills them in). A
// delta is applied to what is read here, so the caller checks its MD5.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "launcher/archive/resource_pack.h"

enum class InstalledRead {
  kOk,
  kMissing,     // no such file, or no pack holds the entry
  kWrongSize,   // not the size the caller expects
  kUnreadable,  // a read failed, or the entry does not inflate
};
const char* Describe(InstalledRead result);

// Reads may come from several threads at once.
class InstalledContentReader {
 public:
  // `launcherFolder` with its trailing backslash, or empty for the working
  // folder.
  explicit InstalledContentReader(std::string launcherFolder);
  InstalledContentReader(const InstalledContentReader&) = delete;
  InstalledContentReader& operator=(const InstalledContentReader&) = delete;

  // The content of `listName` ("#..\\bin\\b.dll", "..\\data\\a.pak"), which
  // must be `size` bytes; `content` is left empty unless kOk.
  InstalledRead Read(const std::string& listName, uint32_t size, std::string& content);
  // Whether there is content of `size` bytes for `listName` (kOk), without
  // reading it.
  InstalledRead Probe(const std::string& listName, uint32_t size);

 private:
  struct Slot {
    int pack = 0;
    PackEntry entry;
  };
  void LoadPacks();

  std::string launcherFolder_;
  std::once_flag loaded_;
  std::map<std::string, Slot> slots_;  // live entries of every pack, first pack first
  std::string packPaths_[4];
};
