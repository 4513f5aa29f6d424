#include "launcher/archive/archive_texts.h"
#include "launcher/archive/pack_names.h"
#include "launcher/archive/package_installer.h"
#include "launcher/archive/resource_pack.h"
#include "platform/error.h"
#include "platform/fs.h"

namespace fs = platform::fs;

bool CPackageInstaller::ReplacePack(int index) { return PutPackInPlace(index, nullptr); }

bool CPackageInstaller::PutPackInPlace(int index, std::vector<std::string>* retiring) {
  if (index < 0) {
    _tstringA temporary = pack_names::PackFileName(index);
    if (!fs::Exists(temporary) || fs::DeleteFile(temporary)) return true;
    Report(temporary + ": cannot delete (" + platform::ErrorText(platform::LastError()) + ")");
    return false;
  }
  // Renamed over the old pack in one step: there is no moment without a pack.
  _tstringA temporary = pack_names::PackFileName(index - 4);
  _tstringA pack = pack_names::PackFileName(index);
  // With `retiring`, the old pack keeps a second name through the rename,
  // which then frees nothing; its blocks are freed later, off the player's
  // path.
  const _tstringA retired = pack_names::RetiredPackName(index);
  bool kept = false;
  if (retiring) {
    fs::DeleteFile(retired);
    kept = fs::IsFile(pack) && fs::HardLink(pack, retired);
  }
  if (fs::MoveFile(temporary, pack)) {
    if (kept) retiring->push_back(fs::CurrentDir() + "\\" + retired);
    return true;
  }
  if (kept) fs::DeleteFile(retired);
  Report(temporary + ": cannot replace " + pack + " (" + platform::ErrorText(platform::LastError()) + ")");
  return false;
}

void CPackageInstaller::DeleteTemporaryPacks() {
  for (int index = -4; index < 0; ++index) ReplacePack(index);
  // Old packs a cut-off run did not get to free (this run's are freed first).
  retired_->Wait();
  for (int index = 0; index < kPackCount; ++index) fs::DeleteFile(pack_names::RetiredPackName(index));
}

void CPackageInstaller::WaitForRetiredPacks() { retired_->Wait(); }

bool CPackageInstaller::OrganisePacks() {
  // Left by a run that was cut off: a temporary pack is loaded, not made new.
  DeleteTemporaryPacks();
  bool existed[kPackCount];
  for (int a = 0; a < kPackCount; ++a) existed[a] = fs::Exists(pack_names::PackFileName(a));

  bool ok = true;
  for (int a = 0; ok && a < kPackCount; ++a) {
    ResourcePack pack(message_);
    ok = pack.OpenPack(a) && pack.LoadDirectory() && pack.CompactInto(a, progress_);
    if (!pack.ClosePack()) ok = false;
  }
  std::vector<std::string> retiring;
  for (int a = 0; ok && a < kPackCount; ++a) ok = PutPackInPlace(a, &retiring);
  retired_->DeleteInBackground(retiring);
  if (ok) return true;

  DeleteTemporaryPacks();
  for (int a = 1; a < kPackCount; ++a) {
    _tstringA name = pack_names::PackFileName(a);
    // Made empty by this run only.
    if (!existed[a] && fs::FileSize(name) <= static_cast<int64_t>(pack_format::kHeaderSize))
      fs::DeleteFile(name);
  }
  if (messageBox_) messageBox_(archive_text::kCleanupFailed, archive_text::kReminderCaption);
  Report(archive_text::kCleanupFailed);
  return false;
}
