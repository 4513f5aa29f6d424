/*
 * Installs a download list in two phases: every item is planned and checked by PlanInstall with
 * nothing written, and only an accepted plan is carried out step by step. InstallFiles opens the
 * four packs once and hands the same array to the planner and to each RunStep, so the room the
 * plan counted is the room the writes find. A refusal's reasons go to the log, and the last one
 * goes to a message box when the plan asks for it. A failed step ends the run, and every path
 * closes all packs, with a close failure also turning the result false.
 */
#include "launcher/archive/package_installer.h"

#include "launcher/archive/archive_texts.h"
#include "launcher/archive/install_plan.h"
#include "launcher/archive/loose_file_writer.h"
#include "launcher/archive/pack_names.h"
#include "launcher/archive/resource_pack.h"
#include "platform/fs.h"

namespace {

// The prefix loose items should carry after their "#". When it is missing this is only reported,
// because the plan has already cut the target at four characters.
constexpr char kBinFolder[] = "bin\\";

// Indexed by pack index: the text that prefixes an entry's name once that pack has taken it.
const char* const kUpdatedInPack[CPackageInstaller::kPackCount] = {
    archive_text::kUpdatedInPack1, archive_text::kUpdatedInPack2, archive_text::kUpdatedInPack3,
    archive_text::kUpdatedInPack4};

// Empty when the free space of the working folder's disk cannot be read, in which case PlanInstall
// skips its disk check.
std::optional<uint64_t> FreeBytesHere() {
  uint64_t bytes = 0;
  return platform::fs::FreeBytes(".", bytes) ? std::optional<uint64_t>(bytes) : std::nullopt;
}

}  // namespace

void CPackageInstaller::Report(const std::string& text) const {
  if (message_) message_(text);
}

bool CPackageInstaller::InstallFiles(const std::vector<_tstringA>& items) {
  Report(archive_text::kStartInstalling);
  if (items.empty()) {
    Report(archive_text::kNothingToUpdate);
    return true;
  }
  // Left by an organiser that was cut off; nothing else ever removes them,
  // and each can be as large as a pack.
  DeleteTemporaryPacks();
  // Each pack reports through the installer's own message callback.
  ResourcePack packs[kPackCount] = {ResourcePack(message_), ResourcePack(message_), ResourcePack(message_),
                                    ResourcePack(message_)};
  bool loaded[kPackCount] = {};
  // A pack that fails to open or load still goes into the plan's input; PackRoom treats it as not
  // writable because its end of data is 0.
  for (int i = 0; i < kPackCount; ++i) loaded[i] = packs[i].OpenPack(i) && packs[i].LoadDirectory();

  InstallPlanInput input;
  input.baseFolder = baseFolder_;
  input.items = items;
  input.packs = packs;
  input.packCount = kPackCount;
  // Points at the member, which stays alive for the whole PlanInstall call.
  input.expectedMd5 = checkContent_ ? &expectedMd5_ : nullptr;
  input.freeBytes = FreeBytesHere();
  const InstallPlan plan = PlanInstall(input);
  bool ok = !plan.refusal;
  if (plan.refusal) {
    for (const std::string& reason : plan.refusal->reasons) Report(reason);
    if (plan.refusal->tellPlayer && messageBox_)
      messageBox_(plan.refusal->reasons.back(), archive_text::kErrorCaption);
    Report("the install was refused before anything was written");
  } else {
    for (int i = 0; i < kPackCount; ++i) {
      // Stale entries are marked only after the plan is accepted, so a refused install leaves
      // every pack untouched.
      if (loaded[i]) packs[i].MarkStaleEntries(items);
    }
    // One buffer is reused for every step, and each step's read overwrites it.
    UpdateFile file;
    for (const InstallStep& step : plan.steps) {
      if (!RunStep(step, packs, file)) {
        ok = false;
        // Steps already done stay installed, and the later ones are not tried.
        break;
      }
    }
  }
  for (ResourcePack& pack : packs) {
    if (!pack.ClosePack()) ok = false;
  }
  if (ok) Report(archive_text::kInstallSucceeded);
  return ok;
}

// Reads the update file again rather than keeping the planner's copy, so only one file's content
// is held at a time.
bool CPackageInstaller::RunStep(const InstallStep& step, ResourcePack* packs, UpdateFile& file) {
  Report(archive_text::kStartInstallingFile + step.item);
  if (step.missing) {
    Report(archive_text::kUpdateFileMissing + step.updateFile);
    return true;
  }
  // Checked when planned; what fails now is a read error, or a stream that
  // does not inflate.
  const UpdateFileRead read = ReadUpdateFile(step.updateFile, file);
  bool installed = false;
  // For a pack item a read failure only goes to the log. For a loose item it also reaches the
  // player through FailLooseFile.
  if (read != UpdateFileRead::kOk) {
    Report(step.updateFile + ": cannot read the update file");
    if (step.packFile) {
      Report(archive_text::kInstallFileFailed + step.target);
    } else {
      FailLooseFile(step.target);
    }
  } else {
    installed = step.packFile ? InstallPackFile(step.target, file, packs) : InstallLooseFile(step, file);
  }
  if (!installed) return false;
  Report(archive_text::kFinishedFile + step.item);
  return true;
}

// Tries packs 0 to 3 in order. If an entry in pack 0 has grown past what pack 0 can take,
// UpdateEntry invalidates it there, removing it from the pack's entries, so the loop moves on and
// pack 1 appends it.
bool CPackageInstaller::InstallPackFile(const std::string& entry, const UpdateFile& file,
                                        ResourcePack* packs) {
  for (int i = 0; i < kPackCount; ++i) {
    if (packs[i].UpdateEntry(entry, file.stored.data(), static_cast<uint32_t>(file.stored.size()),
                             file.uncompressedSize)) {
      Report(kUpdatedInPack[i] + entry);
      return true;
    }
    // The pack could not write but kept the old entry: a later pack would
    // hold a second copy, and the old one would be found first.
    if (packs[i].Entries().count(entry) != 0) break;
  }
  Report(archive_text::kInstallFileFailed + entry);
  return false;
}

bool CPackageInstaller::InstallLooseFile(const InstallStep& step, const UpdateFile& file) {
  // substr(1) drops the leading "#".
  const _tstringA cut = pack_names::CutAtGz(step.item.substr(1));
  if (cut.compare(0, 4, kBinFolder) != 0) Report(archive_text::kNoBinPrefix + cut);
  // Cleared on the program itself too: the restarted copy must be able to
  // delete it.
  if (step.replacesLauncher) {
    // Cutting the four characters of ".new" gives "launcher.exe".
    const std::string program = step.target.substr(0, step.target.size() - 4);
    if (platform::fs::IsReadOnly(program)) platform::fs::SetNormal(program);
  }
  if (platform::fs::IsReadOnly(step.target)) platform::fs::SetNormal(step.target);
  if (!WriteLooseFile(step.target, file, [this](const std::string& text) { Report(text); })) {
    return FailLooseFile(step.target);
  }
  // Set only after the ".new" file was fully written and renamed into place.
  if (step.replacesLauncher) launcherReplaced_ = true;
  Report(archive_text::kLooseFileWritten + step.target);
  return true;
}

// Always returns false, so callers can return its result directly.
bool CPackageInstaller::FailLooseFile(const std::string& target) {
  std::string text = archive_text::kInstallFileFailed + target;
  if (messageBox_) messageBox_(text, archive_text::kErrorCaption);
  Report(text);
  return false;
}
