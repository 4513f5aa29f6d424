// Signed releases and the full client package: with a release key installed,
// the package's files must be exactly those of its signed content list
// before any of them moves into the client folder.
#include "common/launcher_log.h"
#include "launcher/update/full_package_manifest.h"
#include "launcher/update/release_signature.h"
#include "launcher/update/update_cfg.h"
#include "launcher/update/update_module.h"
#include "launcher/update/update_paths.h"
#include "platform/fs.h"

namespace manifest = full_package_manifest;

bool CUpdateModule::AcceptFullPackage(const std::string& extractionFolder,
                                      const std::set<std::string>& files) {
  fullPackageRefused_ = false;
  // Read here: the full package comes before the engine has read the
  // installed state, and may come to a folder where that cannot be read.
  bool present = false;
  std::string key;
  ReadReleaseKey(launcherFolder_ + update_paths::kLauncherCfgDir + update_paths::kUpdateCfgName, present,
                 key);
  if (!present) return true;

  const std::string list = extractionFolder + manifest::kName;
  std::string why;
  const release_signature::Verdict verdict = release_signature::VerifyFile(
      list, list + release_signature::kSignatureSuffix, key, manifest::kMaxBytes);
  if (verdict != release_signature::Verdict::kValid) {
    why = std::string(manifest::kName) + ": " + release_signature::VerdictText(verdict);
  } else {
    std::string text;
    manifest::Entries entries;
    if (!platform::fs::ReadWholeFile(list, text, manifest::kMaxBytes) || !manifest::Parse(text, entries, why))
      why = std::string(manifest::kName) + ": " + (why.empty() ? "cannot be read" : why);
    else
      why = manifest::Check(entries, files, extractionFolder);
  }
  if (why.empty()) {
    LauncherLog("UnZipFile: the package matches its signed %s", manifest::kName);
    return true;
  }
  LauncherLog("release signature: full package: %s; nothing installed", why.c_str());
  fullPackageRefused_ = true;
  return false;
}
