// An offline update package: unpacked into "PatchTemp", checked against the
// installed client by its "version.ini", and handed to the update chain,
// which then takes every file from "PatchTemp" instead of the network.
#include <string>

#include "launcher/update/launcher_messages.h"
#include "launcher/update/manual_version.h"
#include "launcher/update/string_table.h"
#include "launcher/update/update_module.h"
#include "launcher/update/update_paths.h"
#include "launcher/update/update_texts.h"
#include "platform/fs.h"
#include "platform/message_box.h"
#include "platform/window.h"

void CUpdateModule::StartManualPatch(const _tstringA& packagePath) {
  if (!initialised_ || packagePath.empty()) return;
  packagePath_ = packagePath;
  mode_ = 2;
  exitReason_ = 0;
  // Package mode starts only once the package has passed its checks.
  packageMode_ = false;
  // The thread's own copy: a package chosen next must not change it under it.
  if (!StartThreadCounted([argument = std::string(packagePath_)] { ManualPatchThread(argument.c_str()); }))
    SetLog(kLogFile, "the manual package thread could not be started");
}

void CUpdateModule::ManualPatchThread(const char* packagePath) {
  CUpdateModule* engine = Current();
  if (!engine || !engine->initialised_ || !packagePath) {
    if (engine) engine->CloseModuleLog();
    return;
  }
  if (!engine->log_.IsOpen()) engine->OpenModuleLog();
  engine->SetLog(kLogFile, "\r\n------------------\r\n");
  engine->SetLogText(kLogFile | kLogWindow, StringTable::Text("UNZIP_MANUALFILE"));

  if (!engine->UnzipManualPackage(packagePath)) {
    engine->SetLogText(kLogFile | kLogWindow, StringTable::Text("UNZIP_MANUALFILE_ERROR"));
    engine->DropPackage();
    engine->CloseModuleLog();
    engine->Send(LM_MANUAL_PATCH_FAILED);
    return;
  }
  if (!ReadManualVersion(engine->patchTempPath_ + update_paths::kManualVersionName,
                         engine->packageSourceVersion_, engine->packageTargetVersion_)) {
    engine->SetLogText(kLogFile | kLogWindow, StringTable::Text("MANUALFILE_ERROR"));
    engine->DropPackage();
    engine->CloseModuleLog();
    engine->Send(LM_MANUAL_PATCH_FAILED);
    return;
  }

  const _tstringA& installed = engine->versions_.installedClient;
  if (engine->packageSourceVersion_ != installed) {
    engine->SetLogText(kLogFile | kLogWindow, update_texts::kManualPackageMismatch);
    uint32_t ending = LM_CLOSE;
    if (engine->packageTargetVersion_ == installed) {
      engine->SetLogText(kLogFile | kLogWindow, update_texts::kAlreadyLatest);
      ending = LM_FINISH;
    } else {
      platform::ShowMessageBox(update_texts::kManualPackageMismatch, update_texts::kErrorTitle);
    }
    engine->DropPackage();
    engine->CloseModuleLog();
    engine->Send(ending);
    return;
  }
  if (!engine->AcceptPackagedRelease()) return;
  engine->packageMode_ = true;  // for the rest of the process
  engine->Send(LM_START_CHECK);
}

bool CUpdateModule::UnzipManualPackage(const _tstringA& packagePath) {
  SetLogText(kLogFile | kLogWindow, StringTable::Text("UNZIP_MANUALFILE"));
  // The package alone fills "PatchTemp": an earlier package's files, its
  // "version.ini" or a download cut short must not stand in for its own
  // (a signed package is checked whole).
  CleanDirectory(patchTempPath_);
  platform::fs::CreateDir(patchTempPath_);
  packageSourceVersion_.clear();
  packageTargetVersion_.clear();
  if (!UnZipFile(packagePath, _tstringA(), true, 0.0f, 0.0f)) {
    SetLogText(kLogFile | kLogWindow, StringTable::Text("UNZIP_MANUALFILE_ERROR"));
    return false;
  }
  SetLog(kLogFile, "Manualpak file decompress succeed!");
  return true;
}

void CUpdateModule::DropPackage() {
  // Before the window hears of the failure: any button it then offers runs
  // the network's checks, never the package's files.
  packageMode_ = false;
  CleanDirectory(patchTempPath_);
  platform::fs::CreateDir(patchTempPath_);
}
