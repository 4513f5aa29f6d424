#include "launcher/archive/install_plan.h"

#include "common/gbk_bytes.h"
#include "launcher/archive/archive_texts.h"
#include "launcher/archive/loose_file_writer.h"
#include "launcher/archive/pack_names.h"
#include "launcher/archive/resource_pack.h"
#include "launcher/archive/update_file.h"
#include "platform/error.h"
#include "platform/fs.h"

namespace fs = platform::fs;

namespace {

constexpr char kLauncherProgram[] = "launcher.exe";
constexpr char kNewSuffix[] = ".new";
// Targets are relative to the working folder; the game folder is its parent.
constexpr char kGameRoot[] = "..\\";
// Left free for what the run writes after the files: the new lists, the
// configuration and the logs.
constexpr uint64_t kReserveBytes = 1u << 20;

// A loose item's target: the name after "bin\\" (the first four characters,
// whatever they are), relative to the working folder.
std::string LooseTarget(const _tstringA& name) { return name.size() > 4 ? name.substr(4) : std::string(); }

std::string ErrorText() { return platform::ErrorText(platform::LastError()); }

// The packs' room as the install uses it up, entry by entry, by the rule the
// packs themselves follow.
class PackRoom {
 public:
  PackRoom(const ResourcePack* packs, int count) {
    for (int i = 0; i < count; ++i) {
      Pack pack;
      pack.writable = packs[i].IsWritable() && packs[i].EndOfData() != 0;
      pack.endOfData = packs[i].EndOfData();
      pack.slotCount = packs[i].Count();
      for (const auto& [name, entry] : packs[i].Entries()) pack.stored[name] = entry.StoredSize();
      packs_.push_back(std::move(pack));
    }
  }

  // The bytes the entry adds at an end of data; none when no pack takes it.
  std::optional<uint64_t> Place(const std::string& name, uint32_t storedSize) {
    if (name.size() > pack_format::kMaxNameLength) return std::nullopt;
    for (Pack& pack : packs_) {
      if (!pack.writable) continue;
      auto present = pack.stored.find(name);
      const pack_format::Placement placement = pack_format::PlaceEntry(
          present == pack.stored.end() ? std::nullopt : std::optional<uint32_t>(present->second),
          pack.endOfData, pack.slotCount, storedSize);
      if (placement == pack_format::Placement::kNoRoom) {
        if (present != pack.stored.end()) pack.stored.erase(present);  // given up for the next pack
        continue;
      }
      if (present == pack.stored.end()) ++pack.slotCount;
      pack.stored[name] = storedSize;
      if (placement == pack_format::Placement::kInPlace) return 0;
      pack.endOfData += storedSize;
      return storedSize;
    }
    return std::nullopt;
  }

 private:
  struct Pack {
    bool writable = false;
    uint64_t endOfData = 0;
    uint32_t slotCount = 0;
    std::map<std::string, uint32_t> stored;
  };
  std::vector<Pack> packs_;
};

// Why a loose file cannot be written at `target`; empty when it can. The
// folder is tried with the writer's own part file, which is removed again.
std::string LooseRefusal(const std::string& target) {
  if (!IsSafeLooseTarget(target) || !fs::StaysInside(target, kGameRoot))
    return archive_text::kTargetPathWrong;
  if (fs::IsDirectory(target)) return target + ": a folder stands where the file goes";
  const size_t slash = LastGbkSeparator(target);
  std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash);
  const bool folderExists = folder.empty() || fs::IsDirectory(folder);
  // A missing folder is created, unless a file has the name of a level.
  while (!folder.empty() && !fs::IsDirectory(folder)) {
    if (fs::Exists(folder)) return folder + ": a file stands where a folder goes";
    const size_t up = LastGbkSeparator(folder);
    folder = up == std::string::npos ? std::string() : folder.substr(0, up);
  }
  if (!folderExists) return std::string();
  const std::string part = LoosePartName(target);
  fs::File probe;
  if (!probe.Open(part, fs::File::Mode::Write))
    return std::string(archive_text::kOpenFailed) + ": " + ErrorText();
  probe.Close();
  fs::DeleteFile(part);
  return std::string();
}

std::string ContentRefusal(const std::map<std::string, std::string>& expected, const _tstringA& item,
                           const UpdateFile& file) {
  _tstringA key = item;
  key.MakeLower();
  const auto listed = expected.find(key);
  if (listed == expected.end()) return "not in the verified file list";
  const std::string md5 = ContentMd5(file);
  if (md5.empty()) return "its content does not inflate";
  _tstringA wanted = listed->second;
  wanted.MakeLower();
  return md5 == wanted ? std::string() : "content MD5 " + md5 + " is not the verified list's " + wanted;
}

InstallRefusal Refuse(std::vector<std::string> reasons, bool tellPlayer) {
  return InstallRefusal{std::move(reasons), tellPlayer};
}

}  // namespace

InstallPlan PlanInstall(const InstallPlanInput& input) {
  InstallPlan plan;
  PackRoom room(input.packs, input.packCount);
  UpdateFile content;  // signed releases: every file is read whole once
  uint64_t grown = 0;  // bytes the steps so far add to the disk
  for (const _tstringA& item : input.items) {
    InstallStep step;
    step.item = item;
    _tstringA name = item;
    if (!name.empty() && name[0] == '#') {
      name.erase(0, 1);
      step.packFile = false;
    }
    const _tstringA cut = pack_names::CutAtGz(name);
    step.updateFile = input.baseFolder + cut;
    step.target = step.packFile ? pack_names::PackEntryName(item) : LooseTarget(cut);
    const std::string failed = archive_text::kInstallFileFailed + step.target;

    uint32_t uncompressed = 0;
    uint64_t stored = 0;
    const UpdateFileRead read = input.expectedMd5
                                    ? ReadUpdateFile(step.updateFile, content)
                                    : ReadUpdateFileSizes(step.updateFile, uncompressed, stored);
    if (input.expectedMd5) {
      uncompressed = content.uncompressedSize;
      stored = content.stored.size();
    }
    if (read == UpdateFileRead::kMissing) {
      step.missing = true;
      plan.steps.push_back(std::move(step));
      continue;
    }
    if (read != UpdateFileRead::kOk) {
      plan.refusal = Refuse(
          {step.updateFile + (read == UpdateFileRead::kTooLarge ? ": update file larger than a pack can hold"
                                                                : ": cannot read the update file"),
           failed},
          !step.packFile);
      return plan;
    }
    if (input.expectedMd5) {
      if (const std::string why = ContentRefusal(*input.expectedMd5, item, content); !why.empty()) {
        plan.refusal = Refuse({step.updateFile + ": " + why + ", nothing of it installed",
                               archive_text::kInstallFileFailed + item},
                              true);
        return plan;
      }
    }

    uint64_t adds = 0;  // to the disk once the step is done
    uint64_t peak = 0;  // while it is written
    if (step.packFile) {
      const std::optional<uint64_t> placed = room.Place(step.target, static_cast<uint32_t>(stored));
      if (!placed) {
        plan.refusal = Refuse(
            {step.target + ": no pack can take its " + std::to_string(stored) + " bytes", failed}, false);
        return plan;
      }
      adds = peak = *placed;
    } else {
      if (!PlausibleUncompressedSize(stored, uncompressed)) {
        plan.refusal = Refuse({archive_text::kAllocFailed, failed}, true);
        return plan;
      }
      if (step.target == kLauncherProgram) {
        step.target += kNewSuffix;
        step.replacesLauncher = true;
      }
      if (const std::string why = LooseRefusal(step.target); !why.empty()) {
        plan.refusal = Refuse({why, archive_text::kInstallFileFailed + step.target}, true);
        return plan;
      }
      // The part file is written whole before the old file goes.
      const int64_t old = fs::FileSize(step.target);
      peak = uncompressed;
      adds = old > 0 && static_cast<uint64_t>(old) >= uncompressed ? 0 : uncompressed - (old > 0 ? old : 0);
    }
    if (input.freeBytes && grown + peak + kReserveBytes > *input.freeBytes) {
      plan.refusal =
          Refuse({"not enough room on the disk: " + std::to_string(grown + peak + kReserveBytes) +
                      " bytes needed up to this file, " + std::to_string(*input.freeBytes) + " free",
                  failed},
                 false);
      return plan;
    }
    grown += adds;
    plan.steps.push_back(std::move(step));
  }
  return plan;
}
