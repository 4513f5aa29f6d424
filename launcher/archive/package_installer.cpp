#include "launcher/archive/package_installer.h"

#include "launcher/archive/archive_texts.h"
#include "launcher/archive/loose_file_writer.h"
#include "launcher/archive/pack_names.h"
#include "launcher/archive/resource_pack.h"
#include "platform/fs.h"

namespace {

constexpr char kBinFolder[] = "bin\\";
constexpr char kLauncherProgram[] = "launcher.exe";
constexpr char kNewSuffix[] = ".new";

const char* const kUpdatedInPack[CPackageInstaller::kPackCount] = {
    archive_text::kUpdatedInPack1, archive_text::kUpdatedInPack2, archive_text::kUpdatedInPack3,
    archive_text::kUpdatedInPack4};

// A loose item's target: the name after "bin\\" (the first four characters,
// whatever they are), relative to the working folder.
std::string LooseTarget(const _tstringA& name) { return name.size() > 4 ? name.substr(4) : std::string(); }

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
  ResourcePack packs[kPackCount] = {ResourcePack(message_), ResourcePack(message_), ResourcePack(message_),
                                    ResourcePack(message_)};
  for (int i = 0; i < kPackCount; ++i) {
    if (packs[i].OpenPack(i) && packs[i].LoadDirectory()) packs[i].MarkStaleEntries(items);
  }
  bool ok = true;
  UpdateFile file;
  for (const _tstringA& item : items) {
    if (InstallItem(item, packs, file) == Outcome::kFailed) {
      ok = false;
      break;
    }
  }
  for (ResourcePack& pack : packs) {
    if (!pack.ClosePack()) ok = false;
  }
  if (ok) Report(archive_text::kInstallSucceeded);
  return ok;
}

CPackageInstaller::Outcome CPackageInstaller::InstallItem(const _tstringA& item, ResourcePack* packs,
                                                          UpdateFile& file) {
  Report(archive_text::kStartInstallingFile + item);
  bool packFile = true;
  _tstringA name = item;
  if (!name.empty() && name[0] == '#') {
    name.erase(0, 1);
    packFile = false;
  }
  _tstringA path = baseFolder_ + pack_names::CutAtGz(name);
  UpdateFileRead read = ReadUpdateFile(path, file);
  if (read == UpdateFileRead::kMissing) {
    Report(archive_text::kUpdateFileMissing + path);
    return Outcome::kSkipped;
  }
  bool installed = false;
  if (read != UpdateFileRead::kOk) {
    Report(path + (read == UpdateFileRead::kTooLarge ? ": update file larger than a pack can hold"
                                                     : ": cannot read the update file"));
    if (packFile) {
      Report(archive_text::kInstallFileFailed + pack_names::PackEntryName(item));
    } else {
      FailLooseFile(LooseTarget(pack_names::CutAtGz(name)));
    }
  } else if (const std::string why = ContentRefusal(item, file); !why.empty()) {
    Report(path + ": " + why + ", nothing of it installed");
    if (messageBox_) messageBox_(archive_text::kInstallFileFailed + item, archive_text::kErrorCaption);
  } else {
    installed = packFile ? InstallPackFile(item, file, packs) : InstallLooseFile(name, file);
  }
  if (!installed) return Outcome::kFailed;
  Report(archive_text::kFinishedFile + item);
  return Outcome::kInstalled;
}

bool CPackageInstaller::InstallPackFile(const _tstringA& item, const UpdateFile& file, ResourcePack* packs) {
  _tstringA entry = pack_names::PackEntryName(item);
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

bool CPackageInstaller::InstallLooseFile(const _tstringA& name, const UpdateFile& file) {
  _tstringA cut = pack_names::CutAtGz(name);
  if (cut.compare(0, 4, kBinFolder) != 0) Report(archive_text::kNoBinPrefix + cut);
  std::string target = LooseTarget(cut);
  if (!IsSafeLooseTarget(target)) {
    // Names come from the server's list: none may leave the client folder.
    Report(archive_text::kTargetPathWrong);
    return FailLooseFile(target);
  }
  // Cleared on the program itself too: the restarted copy must be able to
  // delete it.
  if (platform::fs::IsReadOnly(target)) platform::fs::SetNormal(target);
  bool replacesLauncher = target == kLauncherProgram;
  if (replacesLauncher) {
    target += kNewSuffix;
    if (platform::fs::IsReadOnly(target)) platform::fs::SetNormal(target);
  }
  if (!WriteLooseFile(target, file, [this](const std::string& text) { Report(text); })) {
    return FailLooseFile(target);
  }
  if (replacesLauncher) launcherReplaced_ = true;
  Report(archive_text::kLooseFileWritten + target);
  return true;
}

bool CPackageInstaller::FailLooseFile(const std::string& target) {
  std::string text = archive_text::kInstallFileFailed + target;
  if (messageBox_) messageBox_(text, archive_text::kErrorCaption);
  Report(text);
  return false;
}

std::string CPackageInstaller::ContentRefusal(const _tstringA& item, const UpdateFile& file) const {
  if (!checkContent_) return std::string();
  _tstringA key = item;
  key.MakeLower();
  const auto expected = expectedMd5_.find(key);
  if (expected == expectedMd5_.end()) return "not in the verified file list";
  std::string md5 = ContentMd5(file);
  if (md5.empty()) return "its content does not inflate";
  _tstringA wanted = expected->second;
  wanted.MakeLower();
  return md5 == wanted ? std::string() : "content MD5 " + md5 + " is not the verified list's " + wanted;
}
