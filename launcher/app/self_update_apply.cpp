#include "launcher/app/self_update_apply.h"

#include "common/launcher_log.h"
#include "common/md5.h"
#include "launcher/app/app_texts.h"
#include "platform/error.h"
#include "platform/fs.h"
#include "platform/message_box.h"
#include "platform/process.h"

namespace {

constexpr char kNewSuffix[] = ".new";

SelfUpdateOutcome ReplaceOldProgram(const std::string& target, const std::string& programPath,
                                    const std::string& restartCommandLine) {
  if (!platform::fs::Exists(target)) return SelfUpdateOutcome::Continue;
  if (!platform::fs::DeleteFile(target)) {
    LauncherLog("cannot delete %s: %s", target.c_str(), platform::ErrorText(platform::LastError()).c_str());
    platform::ShowMessageBox(app_texts::kDeleteLauncherFailed, app_texts::kErrorTitle);
    return SelfUpdateOutcome::DeleteFailed;
  }
  if (!platform::fs::CopyFile(programPath, target, false)) {
    LauncherLog("cannot copy %s to %s: %s", programPath.c_str(), target.c_str(),
                platform::ErrorText(platform::LastError()).c_str());
    platform::ShowMessageBox(app_texts::kCopyLauncherFailed, app_texts::kErrorTitle);
    return SelfUpdateOutcome::CopyFailed;
  }
  LauncherLog(app_texts::kRestartingLauncher, restartCommandLine.c_str());
  platform::Process process;
  if (process.Start(target, platform::SplitCommandLine(restartCommandLine), false)) {
    return SelfUpdateOutcome::Restarted;
  }
  LauncherLog("cannot start %s: %s; going on as %s", target.c_str(),
              platform::ErrorText(platform::LastError()).c_str(), programPath.c_str());
  return SelfUpdateOutcome::Continue;
}

void DropIdenticalCopy(const std::string& programFileName, const std::string& programPath) {
  const std::string copy = programFileName + kNewSuffix;
  if (!platform::fs::Exists(copy)) return;
  // Two unreadable files are not known to be equal.
  const std::string digest = Md5OfFile(programPath);
  if (digest.empty() || digest != Md5OfFile(copy)) return;
  platform::fs::SetNormal(copy);
  if (!platform::fs::DeleteFile(copy)) {
    LauncherLog("cannot delete %s: %s", copy.c_str(), platform::ErrorText(platform::LastError()).c_str());
  }
}

}  // namespace

std::string SelfUpdateTarget(const std::string& programFileName) {
  size_t at = programFileName.find(kNewSuffix);
  return at == std::string::npos ? std::string() : programFileName.substr(0, at);
}

SelfUpdateOutcome ApplyPendingSelfUpdate(const std::string& programFileName, const std::string& programPath,
                                         const std::string& restartCommandLine) {
  const std::string target = SelfUpdateTarget(programFileName);
  if (!target.empty()) return ReplaceOldProgram(target, programPath, restartCommandLine);
  DropIdenticalCopy(programFileName, programPath);
  return SelfUpdateOutcome::Continue;
}
