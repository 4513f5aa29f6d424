// Binary deltas in the engine: the release's index fetched for the
// downloader, and launcher files built from deltas of the installed ones.
#include "launcher/update/delta_build.h"
#include "launcher/update/fetcher_contract.h"
#include "launcher/update/installed_content.h"
#include "launcher/update/update_module.h"
#include "platform/fs.h"

void CUpdateModule::FetchDeltaIndex() {
  if (deltaIndexFetched_) return;
  deltaIndexFetched_ = true;
  // A stale index would only cost failed deltas, but it is never worth keeping.
  const std::string target = launcherFolder_ + fetcher::kDeltaIndexPath;
  platform::fs::DeleteFile(target);
  if (repairing_ || latestNumber_.empty() || latestNumber_ == "0") return;
  // Unsigned even in a signed release: every file built from a delta must
  // still have the verified list's MD5, so the index can only cost bytes.
  const _tstringA url = RemoteUrl(("Bin\\LauncherCfg\\deltaindex_" + latestNumber_ + ".xml").c_str());
  if (DownloadFile(url, "", "", "", target, false) == 0) {
    SetLog(kLogFile, "no delta index for release %s: every file comes whole", latestNumber_.c_str());
    platform::fs::DeleteFile(target);
    return;
  }
  SetLog(kLogFile, "delta index of release %s fetched", latestNumber_.c_str());
}

uint32_t CUpdateModule::LauncherFileFromDelta(const FileEntry& entry, const _tstringA& temporary) {
  if (!deltaIndexRead_) {
    deltaIndexRead_ = true;
    std::string text;
    const std::string path = launcherFolder_ + fetcher::kDeltaIndexPath;
    if (platform::fs::IsFile(path) && platform::fs::ReadWholeFile(path, text, delta_index::kMaxBytes))
      delta_index::Parse(text, deltaIndex_);
  }
  const auto installed = launcherMap_.find(entry.name);
  if (installed == launcherMap_.end()) return 0;
  const delta_index::Entry* chosen =
      delta_index::Find(deltaIndex_, entry.md5, entry.size, installed->second.md5, installed->second.size);
  if (!chosen) return 0;

  std::string remote = chosen->name;
  for (char& c : remote)
    if (c == '/') c = '\\';
  DeltaBuild build;
  build.deltaPath = temporary + fetcher::kDeltaPartSuffix;
  build.entry = *chosen;
  build.baseName = "#" + entry.name;  // the launcher file on the disk
  build.md5 = entry.md5;
  build.size = entry.size;
  build.part = temporary + ".part";
  build.target = temporary;
  const char* why = nullptr;
  const uint32_t fetched = DownloadFile(RemoteUrl(remote.c_str()), "", "", "", build.deltaPath, false);
  if (fetched == 0) {
    why = "the server does not have it";
  } else {
    InstalledContentReader reader(launcherFolder_);
    uint64_t fileBytes = 0;
    const DeltaApplied built = BuildFromDelta(build, reader, fileBytes);
    if (built != DeltaApplied::kOk) why = Describe(built);
  }
  platform::fs::DeleteFile(build.deltaPath);
  if (why) {
    SetLog(kLogFile, "\"%s\": no delta (%s); fetching the whole file", entry.name.c_str(), why);
    return 0;
  }
  SetLog(kLogFile, "\"%s\" built from a delta of %u bytes", entry.name.c_str(), fetched);
  return fetched;
}
