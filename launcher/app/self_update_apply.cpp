#include "launcher/app/self_update_apply.h"

#include "common/launcher_log.h"
#include "common/md5.h"
#include "common/tstring.h"
#include "launcher/app/app_texts.h"
#include "launcher/update/file_list_reader.h"
#include "launcher/update/update_paths.h"
#include "platform/error.h"
#include "platform/fs.h"
#include "platform/message_box.h"
#include "platform/process.h"

namespace {

constexpr char kNewSuffix[] = ".new";
// The launcher's folder in the launcher list's names.
constexpr char kServerLauncherFolder[] = "bin\\";

// The new program is staged beside the old one and moved over it, so that a
// process killed half-way leaves either program whole, never none.
constexpr char kStagedSuffix[] = ".swap";

bool StartProgram(const std::string& program, const std::string& commandLine) {
  platform::Process process;
  return process.Start(program, platform::SplitCommandLine(commandLine), false);
}

SelfUpdateOutcome ReplaceOldProgram(const std::string& target, const std::string& programPath,
                                    const std::string& restartCommandLine) {
  if (!platform::fs::Exists(target)) return SelfUpdateOutcome::Continue;
  // A read-only program could not be deleted where it runs either.
  if (platform::fs::IsReadOnly(target)) {
    LauncherLog("cannot delete %s: it is read-only", target.c_str());
    platform::ShowMessageBox(app_texts::kDeleteLauncherFailed, app_texts::kErrorTitle);
    return SelfUpdateOutcome::DeleteFailed;
  }
  const std::string staged = target + kStagedSuffix;
  if (!platform::fs::CopyFile(programPath, staged, false)) {
    LauncherLog("cannot copy %s to %s: %s", programPath.c_str(), staged.c_str(),
                platform::ErrorText(platform::LastError()).c_str());
    platform::fs::DeleteFile(staged);
    platform::ShowMessageBox(app_texts::kCopyLauncherFailed, app_texts::kErrorTitle);
    return SelfUpdateOutcome::CopyFailed;
  }
  if (!platform::fs::ReplaceWith(staged, target)) {
    LauncherLog("cannot replace %s: %s", target.c_str(), platform::ErrorText(platform::LastError()).c_str());
    platform::fs::DeleteFile(staged);
    platform::ShowMessageBox(app_texts::kDeleteLauncherFailed, app_texts::kErrorTitle);
    return SelfUpdateOutcome::DeleteFailed;
  }
  LauncherLog(app_texts::kRestartingLauncher, restartCommandLine.c_str());
  if (StartProgram(target, restartCommandLine)) return SelfUpdateOutcome::Restarted;
  LauncherLog("cannot start %s: %s; going on as %s", target.c_str(),
              platform::ErrorText(platform::LastError()).c_str(), programPath.c_str());
  return SelfUpdateOutcome::Continue;
}

bool SameDigest(const std::string& a, const std::string& b) {
  return !a.empty() && _tstringA(a).CompareNoCase(_tstringA(b)) == 0;
}

// A ".new" copy equal to the running program is a finished replacement's
// leftover; one whose digest the installed launcher list records is a
// replacement that was cut short (the list is saved before the restart), and
// is completed by restarting through it. Any other copy is left alone: it
// is never run unchecked.
SelfUpdateOutcome SettleNewCopy(const std::string& programFileName, const std::string& programPath,
                                const std::string& installedDigest, const std::string& restartCommandLine) {
  const std::string copy = programFileName + kNewSuffix;
  if (!platform::fs::Exists(copy)) return SelfUpdateOutcome::Continue;
  // Both at once, in two MD5 lanes.
  const std::vector<std::string> digests = Md5OfFiles({copy, programPath});
  const std::string& copyDigest = digests[0];
  // Two unreadable files are not known to be equal.
  if (SameDigest(digests[1], copyDigest)) {
    platform::fs::SetNormal(copy);
    if (!platform::fs::DeleteFile(copy)) {
      LauncherLog("cannot delete %s: %s", copy.c_str(), platform::ErrorText(platform::LastError()).c_str());
    }
    return SelfUpdateOutcome::Continue;
  }
  if (!SameDigest(copyDigest, installedDigest)) {
    LauncherLog("%s is not the installed launcher (%s); left alone", copy.c_str(), copyDigest.c_str());
    return SelfUpdateOutcome::Continue;
  }
  LauncherLog("%s is the installed launcher: completing its replacement", copy.c_str());
  LauncherLog(app_texts::kRestartingLauncher, restartCommandLine.c_str());
  if (StartProgram(copy, restartCommandLine)) return SelfUpdateOutcome::Restarted;
  LauncherLog("cannot start %s: %s", copy.c_str(), platform::ErrorText(platform::LastError()).c_str());
  return SelfUpdateOutcome::Continue;
}

}  // namespace

std::string InstalledProgramDigest(const std::string& launcherFolder, const std::string& programFileName) {
  FileEntryMap installed;
  if (!ReadFileListMap(launcherFolder + update_paths::kLauncherCfgDir + update_paths::kLauncherFileListName,
                       installed))
    return std::string();
  _tstringA name = std::string(update_paths::kGameRootPrefix) + kServerLauncherFolder + programFileName;
  name.MakeLower();
  const auto entry = installed.find(name);
  return entry == installed.end() ? std::string() : std::string(entry->second.md5);
}

std::string SelfUpdateTarget(const std::string& programFileName) {
  size_t at = programFileName.find(kNewSuffix);
  return at == std::string::npos ? std::string() : programFileName.substr(0, at);
}

SelfUpdateOutcome ApplyPendingSelfUpdate(const std::string& programFileName, const std::string& programPath,
                                         const std::string& restartCommandLine,
                                         const std::string& installedDigest) {
  const std::string target = SelfUpdateTarget(programFileName);
  if (!target.empty()) return ReplaceOldProgram(target, programPath, restartCommandLine);
  return SettleNewCopy(programFileName, programPath, installedDigest, restartCommandLine);
}
