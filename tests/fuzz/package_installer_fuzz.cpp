// The installer end to end in the scratch folder. The input is a list of
// records: an install item up to "\n", a 2-byte little-endian length and that
// many bytes of its update file, left where the downloader leaves it when the
// item's name stays below the download folder. The last byte's low bit asks
// for the packs to be organised after the install. When every item goes into
// the packs and the install succeeds, each entry must hold the bytes of the
// last update file installed under its name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "launcher/archive/pack_names.h"
#include "launcher/archive/package_installer.h"
#include "launcher/archive/resource_pack.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr char kBase[] = "LauncherCfg\\PatchTemp\\";
constexpr size_t kMaxItems = 6;

// Only names that cannot climb out of the download folder are given files.
bool StaysBelow(const std::string& name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
  if (name.find("..") != std::string::npos || name.find(':') != std::string::npos) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c >= 0x7f) return false;
  }
  return true;
}

std::string NativeBelowBase(const std::string& name) {
  std::string path = "LauncherCfg/PatchTemp/" + name;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

// The update file each entry should hold after the install, as the installer
// reads it; entries without a readable file are left out.
std::map<std::string, UpdateFile> ExpectedEntries(const std::vector<_tstringA>& items) {
  std::map<std::string, UpdateFile> expected;
  for (const _tstringA& item : items) {
    UpdateFile file;
    if (ReadUpdateFile(kBase + pack_names::CutAtGz(item), file) != UpdateFileRead::kOk) continue;
    // An entry without stored bytes (an update file of its size field alone)
    // leaves a new pack at its header's size, and such a pack is read as new.
    if (file.stored.empty()) {
      expected.erase(pack_names::PackEntryName(item));
      continue;
    }
    expected[pack_names::PackEntryName(item)] = file;
  }
  return expected;
}

bool PacksHold(const std::map<std::string, UpdateFile>& expected) {
  ResourcePack packs[CPackageInstaller::kPackCount];
  for (int i = 0; i < CPackageInstaller::kPackCount; ++i) {
    if (packs[i].OpenForReading(pack_names::PackFileName(i))) packs[i].LoadDirectory();
  }
  for (const auto& [name, file] : expected) {
    bool found = false;
    for (ResourcePack& pack : packs) {
      auto entry = pack.Entries().find(name);
      if (entry == pack.Entries().end()) continue;
      std::string stored;
      if (!pack.ReadData(entry->second, stored) || stored != file.stored ||
          entry->second.UncompressedSize() != file.uncompressedSize)
        return false;
      found = true;
      break;
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::FreshWorkFolder();
  fuzz_support::WriteNative("LauncherCfg/PatchTemp/.keep", "");
  fuzz_support::WriteNative("Data.vsk", "");
  std::vector<_tstringA> items;
  size_t at = 0;
  while (at < size && items.size() < kMaxItems) {
    size_t end = at;
    while (end < size && data[end] != '\n') ++end;
    std::string item(reinterpret_cast<const char*>(data) + at, end - at);
    item.resize(std::min(item.size(), item.find('\0')));  // items come from XML attributes
    at = end + 1;
    size_t length = 0;
    if (at + 2 <= size) length = data[at] | (data[at + 1] << 8);
    at += 2;
    std::string content;
    if (at < size) content.assign(reinterpret_cast<const char*>(data) + at, std::min(length, size - at));
    at += length;
    std::string name = !item.empty() && item[0] == '#' ? item.substr(1) : item;
    name = pack_names::CutAtGz(name);
    if (StaysBelow(name)) fuzz_support::WriteNative(NativeBelowBase(name), content);
    items.push_back(item);
  }
  CPackageInstaller installer;
  installer.SetBaseFolder(kBase);
  installer.SetMessageCallback([](const std::string&) {});
  installer.SetMessageBoxCallback([](const std::string&, const std::string&) {});
  bool allPackItems = !items.empty();
  for (const _tstringA& item : items) allPackItems = allPackItems && !item.empty() && item[0] != '#';
  std::map<std::string, UpdateFile> expected;
  if (allPackItems) expected = ExpectedEntries(items);
  if (installer.InstallFiles(items) && allPackItems && !PacksHold(expected)) __builtin_trap();
  if (size > 0 && (data[size - 1] & 1)) installer.OrganisePacks();
  if (fuzz_support::EscapedWrites()) __builtin_trap();
  return 0;
}
