#include "launcher/archive/archive_texts.h"
#include "launcher/archive/pack_names.h"
#include "launcher/archive/package_installer.h"
#include "launcher/archive/resource_pack.h"
#include "platform/error.h"
#include "platform/fs.h"

namespace fs = platform::fs;

bool CPackageInstaller::ReplacePack(int index) {
  if (index < 0) {
    _tstringA temporary = pack_names::PackFileName(index);
    if (!fs::Exists(temporary) || fs::DeleteFile(temporary)) return true;
    Report(temporary + ": cannot delete (" + platform::ErrorText(platform::LastError()) + ")");
    return false;
  }
  // Renamed over the old pack in one step: there is no moment without a pack.
  _tstringA temporary = pack_names::PackFileName(index - 4);
  _tstringA pack = pack_names::PackFileName(index);
  if (fs::MoveFile(temporary, pack)) return true;
  Report(temporary + ": cannot replace " + pack + " (" + platform::ErrorText(platform::LastError()) + ")");
  return false;
}

void CPackageInstaller::DeleteTemporaryPacks() {
  for (int index = -4; index < 0; ++index) ReplacePack(index);
}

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
  for (int a = 0; ok && a < kPackCount; ++a) ok = ReplacePack(a);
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
