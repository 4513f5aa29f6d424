// Unpacking an archive into "PatchTemp" (offline update packages) or into
// one named file.
#include "launcher/archive/zip_wrapper.h"
#include "launcher/update/unzip_plan.h"
#include "launcher/update/update_module.h"
#include "platform/error.h"
#include "platform/fs.h"

// With isManualPak each extracted entry also advances the single and total progress bars, the
// total one scaled into the range from start to end; other callers get log lines only.
bool CUpdateModule::UnZipFile(const _tstringA& zipPath, const _tstringA& destination, bool isManualPak,
                              float start, float end) {
  const unsigned manual = isManualPak ? 1u : 0u;
  if (destination.empty())
    SetLog(kLogFile, "UnZipFile:%s to CurrentDirectory.isManualPak=%u", zipPath.c_str(), manual);
  else
    SetLog(kLogFile, "UnZipFile:%s to %s isManualPak=%u", zipPath.c_str(), destination.c_str(), manual);

  FileIO::CZipWrapper zip;
  // Both checks are needed: an Open that reports success can still leave the wrapper closed, and
  // either case ends the unpacking before anything is written.
  if (!zip.Open(zipPath.c_str(), FileIO::CZipWrapper::kModeRead) || zip.IsClosed()) {
    SetLog(kLogFile, "Error: cannot open file %s,ErrorCode:%u", zipPath.c_str(),
           static_cast<unsigned>(platform::LastError()));
    return false;
  }
  // Every target is worked out before the first byte is written, so one refused name leaves
  // PatchTemp exactly as it was.
  const UnzipPlan plan = PlanUnzip(zip.ListFiles(), destination, patchTempPath_);
  if (!plan.refused.empty()) {
    SetLog(kLogFile, "Error:unzip %s refused: the name leads outside PatchTemp, nothing unpacked",
           plan.refused.c_str());
    zip.Close();
    return false;
  }

  const size_t n = plan.targets.size();
  for (size_t i = 0; i < n; ++i) {
    const UnzipTarget& item = plan.targets[i];
    // Clearing the attributes of an existing file first stops a read-only copy from making the
    // extraction fail.
    if (platform::fs::Exists(item.target)) platform::fs::SetNormal(item.target);
    if (!zip.ExtractFile(item.entry.c_str(), item.target.c_str())) {
      SetLog(kLogFile, "Error:unzip %s to %s failed,ErrorCode:%u", item.entry.c_str(), item.target.c_str(),
             static_cast<unsigned>(platform::LastError()));
      zip.Close();
      // Half a package must not pass for a whole one: a package chosen next
      // in this run would take these files as its own.
      for (size_t k = 0; k <= i; ++k) platform::fs::DeleteFile(plan.targets[k].target);
      return false;
    }
    if (isManualPak) {
      // n is at least 1 inside the loop; for example, with 4 entries, start 0.2 and end 0.6, after
      // the second entry done is 0.5 and the total bar shows 0.4.
      const float done = static_cast<float>(i + 1) / static_cast<float>(n);
      ReportProgress(kSingleProgress, done);
      ReportProgress(kTotalProgress, start + (end - start) * done);
    }
  }
  zip.Close();
  SetLog(kLogFile, "UnZipFile:End succeed");
  return true;
}
