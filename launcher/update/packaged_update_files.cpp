/*
 * Plans and then performs the moves of packaged update files out of "PatchTemp". Planning only
 * checks which files exist. Applying creates each target's folders and counts the moves that fail.
 */
#include "launcher/update/packaged_update_files.h"

#include "launcher/archive/zip_entry_name.h"
#include "launcher/update/fetcher_contract.h"
#include "launcher/update/update_paths.h"
#include "platform/fs.h"

std::vector<PackagedFileMove> PlanPackagedFileMoves(const std::string& launcherFolder,
                                                    const FileEntryList& downloads) {
  std::vector<PackagedFileMove> moves;
  const std::string patchTemp = launcherFolder + update_paths::kPatchTempDir;
  for (const FileEntry& entry : downloads) {
    const std::string& name = entry.name;
    // The bare name, without the loose mark, is the one checked for safety and tried second.
    const std::string bare = !name.empty() && name[0] == update_paths::kLooseFileMark ? name.substr(1) : name;
    if (!FileIO::IsSafeZipEntryName(bare)) continue;
    const std::string to = launcherFolder + fetcher::FetchedFilePath(name);
    if (platform::fs::Exists(to)) continue;
    // The listed name is tried first and then the bare one. For example, "#bin\\b.dll.gz" is
    // looked for as is and then as "bin\\b.dll.gz", and the first one found is moved.
    for (const std::string& packaged : {patchTemp + name, patchTemp + bare}) {
      if (platform::fs::Exists(packaged)) {
        moves.push_back({packaged, to});
        break;
      }
    }
  }
  return moves;
}

size_t ApplyPackagedFileMoves(const std::vector<PackagedFileMove>& moves) {
  size_t failed = 0;
  for (const PackagedFileMove& move : moves) {
    const size_t slash = move.to.rfind('\\');
    // Folders up to and including the last backslash are created. A target with no backslash gets
    // none.
    if (slash != std::string::npos) platform::fs::CreateDirs(move.to.substr(0, slash + 1));
    if (!platform::fs::MoveFile(move.from, move.to)) ++failed;
  }
  return failed;
}
