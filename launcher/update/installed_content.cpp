/*
 * Reads the content a client list entry has on disk, either from a loose file or from an entry in
 * one of up to four resource packs. Loose names, marked by their first character, are opened
 * directly. Other names are looked up in a map that Probe and Read share. It is built once, on
 * first use, from the pack directories. Each pack read opens its own file handle and inflates the
 * entry to exactly the expected size.
 */
#include "launcher/update/installed_content.h"

#include <zlib.h>

#include "launcher/archive/pack_names.h"
#include "launcher/archive/update_file.h"
#include "launcher/update/installed_verifier.h"
#include "launcher/update/update_paths.h"
#include "platform/fs.h"

namespace fs = platform::fs;

// Text for the log; a value outside the enumeration gives an empty string.
const char* Describe(InstalledRead result) {
  switch (result) {
    case InstalledRead::kOk:
      return "read";
    case InstalledRead::kMissing:
      return "not installed";
    case InstalledRead::kWrongSize:
      return "installed with another size";
    case InstalledRead::kUnreadable:
      return "unreadable";
  }
  return "";
}

InstalledContentReader::InstalledContentReader(std::string launcherFolder)
    : launcherFolder_(std::move(launcherFolder)) {}

void InstalledContentReader::LoadPacks() {
  for (int index = 0; index < 4; ++index) {
    const std::string path = launcherFolder_ + pack_names::PackFileName(index);
    if (!fs::IsFile(path)) continue;
    ResourcePack pack;
    // A pack that cannot be opened, or whose directory cannot be loaded, is skipped as if absent.
    if (!pack.OpenForReading(path) || !pack.LoadDirectory()) continue;
    packPaths_[index] = path;
    // emplace keeps a name already present, so the lowest-numbered pack holding it wins.
    for (const auto& [name, entry] : pack.Entries()) slots_.emplace(name, Slot{index, entry});
    pack.ClosePack();
  }
}

InstalledRead InstalledContentReader::Probe(const std::string& listName, uint32_t size) {
  if (!listName.empty() && listName[0] == update_paths::kLooseFileMark) {
    const std::string path = InstalledFilePath(launcherFolder_, listName);
    if (!fs::IsFile(path)) return InstalledRead::kMissing;
    return fs::FileSize(path) == static_cast<int64_t>(size) ? InstalledRead::kOk : InstalledRead::kWrongSize;
  }
  // call_once makes concurrent first calls load the packs once; after that slots_ is only read.
  std::call_once(loaded_, [this] { LoadPacks(); });
  const auto found = slots_.find(listName);
  if (found == slots_.end()) return InstalledRead::kMissing;
  return found->second.entry.UncompressedSize() == size ? InstalledRead::kOk : InstalledRead::kWrongSize;
}

InstalledRead InstalledContentReader::Read(const std::string& listName, uint32_t size, std::string& content) {
  content.clear();
  if (!listName.empty() && listName[0] == update_paths::kLooseFileMark) {
    fs::File file;
    const std::string path = InstalledFilePath(launcherFolder_, listName);
    if (!fs::IsFile(path) || !file.Open(path, fs::File::Mode::Read)) return InstalledRead::kMissing;
    if (file.Size() != static_cast<int64_t>(size)) return InstalledRead::kWrongSize;
    content.resize(size);
    // A zero-size file needs no read and gives empty content.
    if (size > 0 && !file.ReadExact(content.data(), size)) {
      content.clear();
      return InstalledRead::kUnreadable;
    }
    return InstalledRead::kOk;
  }
  std::call_once(loaded_, [this] { LoadPacks(); });
  const auto found = slots_.find(listName);
  if (found == slots_.end()) return InstalledRead::kMissing;
  const PackEntry& entry = found->second.entry;
  if (entry.UncompressedSize() != size) return InstalledRead::kWrongSize;
  // A stream longer than any deflate of the content is no entry worth holding.
  if (entry.StoredSize() > compressBound(size)) return InstalledRead::kUnreadable;
  fs::File pack;
  std::string stored(entry.StoredSize(), '\0');
  if (!pack.Open(packPaths_[found->second.pack], fs::File::Mode::Read) || !pack.Seek(entry.DataOffset()) ||
      (!stored.empty() && !pack.ReadExact(stored.data(), stored.size()))) {
    return InstalledRead::kUnreadable;
  }
  content.reserve(size);
  const InflateResult inflated = InflateExact(stored, size, [&](const char* data, size_t bytes) {
    content.append(data, bytes);
    return true;
  });
  if (inflated != InflateResult::kOk) {
    content.clear();
    return InstalledRead::kUnreadable;
  }
  return InstalledRead::kOk;
}
