// The engine's folders and file names, relative to the launcher folder (the
// program's folder, which is also the working directory). Folders end with a
// backslash.
#pragma once

#include <string>

namespace update_paths {

inline constexpr char kLauncherCfgDir[] = "LauncherCfg\\";
inline constexpr char kPatchTempDir[] = "LauncherCfg\\PatchTemp\\";
inline constexpr char kServerListDir[] = "config\\";
inline constexpr char kInstallDir[] = "Install\\";

inline constexpr char kUpdateCfgName[] = "NewUpdateCfg.xml";
inline constexpr char kUpdateCfgLockName[] = "NewUpdateCfg.lock";
inline constexpr char kClientFileListName[] = "ClientFileList.xml";
inline constexpr char kLauncherFileListName[] = "LauncherFileList.xml";
inline constexpr char kTmpClientFileListName[] = "TmpClientFileList.xml";
inline constexpr char kDownloadListName[] = "TmpDownloadList.xml";
// The release's delta index, as the downloader finds it (fetcher_contract.h).
inline constexpr char kDeltaIndexName[] = "DeltaIndex.xml";
inline constexpr char kServerListName[] = "serverlist.ini";
inline constexpr char kServerListLockName[] = "serverlist.lock";
inline constexpr char kManualVersionName[] = "version.ini";
// A signed release's statement (release_statement.h): published numbered as
// the configuration is ("ReleaseStatement_7.txt"), carried under this name by
// an offline package, and beside a full package as its name + the suffix.
inline constexpr char kReleaseStatementName[] = "ReleaseStatement.txt";
inline constexpr char kFullPackageStatementSuffix[] = ".statement";
// Kept by the clean-up of "PatchTemp"; nothing reads or writes it.
inline constexpr char kKeptIncCfgName[] = "NewIncCfg.xml";

// File-list names are relative to the launcher folder; this prefix reaches
// the game root, the launcher folder's parent.
inline constexpr char kGameRootPrefix[] = "..\\";
// In front of kGameRootPrefix: a loose file, written outside the packs.
inline constexpr char kLooseFileMark = '#';
// Installed client entries under this prefix take no part in updates.
inline constexpr char kSetAsidePrefix[] = "..\\vq\\";

// The folder of `modulePath`: its text up to and including the last
// backslash (empty when there is none).
inline std::string LauncherFolderOf(const std::string& modulePath) {
  const size_t slash = modulePath.rfind('\\');
  return slash == std::string::npos ? std::string() : modulePath.substr(0, slash + 1);
}

}  // namespace update_paths
