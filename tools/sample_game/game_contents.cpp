/*
 * Reads back what an installed sample game holds. ReadGameContents opens packs 0 to 3 by their
 * pack names, inflates every entry to take its MD5 and keeps the version entry's text. It then
 * reads the client version from the launcher's update configuration. A bad entry or pack stops
 * nothing: each problem is added to problems as a line and reading goes on.
 */
#include "tools/sample_game/game_contents.h"

#include "common/md5.h"
#include "launcher/archive/pack_names.h"
#include "launcher/archive/resource_pack.h"
#include "launcher/archive/update_file.h"
#include "launcher/update/update_cfg.h"
#include "launcher/update/update_paths.h"
#include "platform/fs.h"

namespace {

constexpr int kPackCount = 4;
constexpr size_t kMaxVersionText = 4096;

std::string FirstLine(const std::string& text) {
  const size_t end = text.find_first_of("\r\n");
  return text.substr(0, end);
}

void ReadPack(int index, GameContents& contents) {
  const std::string file = pack_names::PackFileName(index);
  if (!platform::fs::Exists(file)) return;
  // The pack's own complaints are collected into problems as well.
  ResourcePack pack([&contents](const std::string& text) { contents.problems.push_back(text); });
  if (!pack.OpenForReading(file) || !pack.LoadDirectory()) {
    contents.problems.push_back(file + ": cannot read the pack");
    return;
  }
  std::string stored;
  for (const auto& [name, slot] : pack.Entries()) {
    GameEntry entry{file, name, slot.UncompressedSize(), {}, {}};
    // Only the version entry is kept as text, and only when it is 4096 bytes or less, so no other
    // entry's content is held in memory.
    const bool keepText = name == kVersionEntry && entry.size <= kMaxVersionText;
    CMd5 md5;
    // The content is inflated in pieces straight into the MD5, and it must inflate to exactly the
    // slot's uncompressed size; otherwise the entry's md5 stays empty.
    if (pack.ReadData(slot, stored) && InflateExact(stored, entry.size, [&](const char* data, size_t size) {
                                         md5.Update(data, size);
                                         if (keepText) entry.text.append(data, size);
                                         return true;
                                       }) == InflateResult::kOk) {
      entry.md5 = md5.FinalHex();
    } else {
      contents.problems.push_back(file + ": entry " + name + " does not inflate to its size");
    }
    // Each version entry found overwrites the version, so the last pack that holds one decides it.
    if (keepText) contents.version = FirstLine(entry.text);
    contents.entries.push_back(std::move(entry));
  }
}

}  // namespace

GameContents ReadGameContents() {
  GameContents contents;
  for (int i = 0; i < kPackCount; ++i) ReadPack(i, contents);
  _tstringA clientVersion, innerVersion;
  std::vector<_tstringA> netcom, telecom;
  // A configuration that cannot be parsed leaves clientVersion empty and adds no problem; only a
  // missing version entry is reported.
  if (ParseUpdateCfg(std::string(update_paths::kLauncherCfgDir) + update_paths::kUpdateCfgName, clientVersion,
                     innerVersion, netcom, telecom, kInternetUpdateSection)) {
    contents.clientVersion = clientVersion;
  }
  if (contents.version.empty()) contents.problems.push_back(std::string("no version entry ") + kVersionEntry);
  return contents;
}
