// The end of a client update: organising the packs on request, installing
// the downloaded files with the commit of the new state, and the clean-up of
// "PatchTemp".
#include <map>
#include <string>
#include <vector>

#include "launcher/update/file_list_merge.h"
#include "launcher/update/file_list_name.h"
#include "launcher/update/file_list_reader.h"
#include "launcher/update/launcher_messages.h"
#include "launcher/update/update_module.h"
#include "launcher/update/update_paths.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/fs.h"
#include "platform/message_box.h"

namespace fs = platform::fs;

namespace {

// "保存版本号错误" (saving the version number failed)
constexpr char kSaveVersionFailed[] = "\xB1\xA3\xB4\xE6\xB0\xE6\xB1\xBE\xBA\xC5\xB4\xED\xCE\xF3";
// "错误" (error)
constexpr char kErrorCaption[] = "\xB4\xED\xCE\xF3";

// What remains of a run's work folder after the clean-up.
constexpr const char* kKeptMarks[] = {".err", ".log", update_paths::kKeptIncCfgName};
constexpr char kDeletedMark[] = ".gz";
// Names below a cleaned folder are joined with this; the file system takes
// the doubled separator.
constexpr char kCleanJoin[] = "//";

constexpr uint32_t kCleanupPauseMs = 500;

void ShowBox(const std::string& text, const std::string& caption) {
  platform::ShowMessageBox(text, caption, platform::MessageBoxButtons::Ok);
}

// The rule applies to the whole path, folder names included.
bool KeptByCleanup(const std::string& path) {
  if (path.find(kDeletedMark) != std::string::npos) return false;
  for (const char* mark : kKeptMarks)
    if (path.find(mark) != std::string::npos) return true;
  return false;
}

// Copies `from` over `to` through a file beside it, so that a copy cut short
// never leaves a half-written installed file. Like a plain copy it refuses a
// read-only target.
bool ReplaceFile(const std::string& from, const std::string& to) {
  if (fs::Exists(to) && fs::IsReadOnly(to)) return false;
  const std::string temporary = to + ".saving";
  if (fs::CopyFile(from, temporary, false) && fs::MoveFile(temporary, to)) return true;
  const int error = platform::LastError();
  fs::DeleteFile(temporary);
  platform::SetLastError(error);
  return false;
}

// Each download name's content MD5, both in lower case, as the verified
// client list gives them.
std::map<std::string, std::string> VerifiedContent(const std::string& clientList) {
  std::map<std::string, std::string> content;
  VisitFileList(
      update_paths::kClientFileListName,
      [&content](const std::string& name, const std::string& md5, uint32_t) {
        _tstringA item = DownloadName(name), digest = md5;
        item.MakeLower();
        digest.MakeLower();
        content.emplace(item, digest);
      },
      &clientList);
  return content;
}

std::vector<_tstringA> ItemNames(const FileEntryList& entries) {
  std::vector<_tstringA> items;
  items.reserve(entries.size());
  for (const FileEntry& entry : entries) items.push_back(entry.name);
  return items;
}

}  // namespace

void CUpdateModule::OrganisePacksThread() {
  CUpdateModule* engine = Current();
  CPackageInstaller& installer = engine->installer_;
  installer.SetMessageBoxCallback(ShowBox);
  installer.SetOrganiseProgressCallback([](int done, int total) {
    PostOrganiseProgress(static_cast<uint32_t>(total), static_cast<uint32_t>(done));
  });
  if (!installer.OrganisePacks()) {
    engine->SetLog(kLogFile, "OrganisePacks failed");
    return;
  }
  engine->Send(LM_ORGANISE_DONE);
}

void CUpdateModule::InstallClientFilesThread() {
  CUpdateModule* engine = Current();
  const _tstringA& patchTemp = engine->patchTempPath_;
  FileEntryList entries;
  // Without the list nothing can be installed, and committing would record
  // the new version over the old files.
  if (!ReadDownloadList(patchTemp + update_paths::kDownloadListName, nullptr, &entries)) {
    engine->SetLog(kLogFile | kLogWindow, "%s cannot be read, nothing installed",
                   update_paths::kDownloadListName);
    engine->Send(LM_INSTALL_FAILED);
    return;
  }

  CPackageInstaller& installer = engine->installer_;
  installer.SetMessageBoxCallback(ShowBox);
  installer.SetBaseFolder(patchTemp);
  // Signed releases: what the downloader program checked is checked again
  // against the verified list as it is installed.
  if (engine->releaseKeyPresent_) installer.ExpectContent(VerifiedContent(engine->verified_.clientList));
  if (!installer.InstallFiles(ItemNames(entries))) {
    engine->Send(LM_INSTALL_FAILED);
    return;
  }

  // The files are in place but the new state cannot be recorded: the player
  // is told the installation failed rather than left waiting; the next
  // attempt installs the same files again.
  if (!SaveTmpClientFileList(entries, engine->clientMap_, patchTemp)) {
    engine->SetLog(kLogFile | kLogWindow, "%s cannot be written: %s", update_paths::kTmpClientFileListName,
                   platform::ErrorText(platform::LastError()).c_str());
    engine->Send(LM_INSTALL_FAILED);
    return;
  }

  const _tstringA cfgDir = engine->launcherFolder_ + update_paths::kLauncherCfgDir;
  const _tstringA clientList = cfgDir + update_paths::kClientFileListName;
  if (!ReplaceFile(patchTemp + update_paths::kTmpClientFileListName, clientList))
    engine->SetLog(kLogFile, "%s not replaced: %s", clientList.c_str(),
                   platform::ErrorText(platform::LastError()).c_str());

  // A replaced launcher restarts before the new version is recorded; the
  // restarted one finds the configuration not yet committed.
  if (!installer.LauncherReplaced()) {
    if (!fs::Exists(cfgDir + update_paths::kUpdateCfgLockName)) {
      const _tstringA installedCfg = cfgDir + update_paths::kUpdateCfgName;
      if (fs::Exists(installedCfg) && fs::IsReadOnly(installedCfg)) fs::SetNormal(installedCfg);
      // What is committed is what was checked.
      const bool written =
          !engine->releaseKeyPresent_ ||
          fs::WriteFileAtomic(patchTemp + update_paths::kUpdateCfgName, engine->verified_.config);
      if (!written || !ReplaceFile(patchTemp + update_paths::kUpdateCfgName, installedCfg)) {
        engine->SetLog(kLogFile, "%s not replaced: %s", installedCfg.c_str(),
                       platform::ErrorText(platform::LastError()).c_str());
        ShowBox(kSaveVersionFailed, kErrorCaption);
      }
    }
    engine->versions_.installedClient = engine->versions_.publishedClient;
  }
  engine->Send(LM_INSTALL_DONE);
}

void CUpdateModule::CleanupThread() {
  CUpdateModule* engine = Current();
  engine->ReportProgress(kTotalProgress, 1.0f);
  engine->CleanDirectory(engine->patchTempPath_);
  fs::CreateDir(engine->patchTempPath_);
  engine->ReportProgress(kTotalProgress, 1.0f);
  platform::SleepMs(kCleanupPauseMs);
  engine->Send(LM_UPDATE_SUCCEEDED);
}

bool CUpdateModule::CleanDirectory(const _tstringA& folder) {
  std::vector<fs::DirEntry> entries;
  fs::ListDir(folder, entries);
  for (const fs::DirEntry& entry : entries) {
    const _tstringA path = folder + kCleanJoin + entry.name;
    // A link goes itself; what it names may lie outside the folder.
    if (entry.isLink) {
      if (!KeptByCleanup(path)) fs::DeleteFile(path);
      continue;
    }
    if (entry.isDirectory) {
      CleanDirectory(path);
      continue;
    }
    if (fs::IsReadOnly(path)) fs::SetNormal(path);
    if (!KeptByCleanup(path)) fs::DeleteFile(path);
  }
  // Fails while kept files remain in it.
  fs::RemoveDir(folder);
  return !fs::Exists(folder);
}
