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

namespace {

// Why the unpacked package does not match its signed content list under
// `key`; empty when it does.
std::string ManifestRefusal(const std::string& extractionFolder, const std::set<std::string>& files,
                            const std::string& key) {
  const std::string list = extractionFolder + manifest::kName;
  const release_signature::Verdict verdict = release_signature::VerifyFile(
      list, list + release_signature::kSignatureSuffix, key, manifest::kMaxBytes);
  if (verdict != release_signature::Verdict::kValid)
    return std::string(manifest::kName) + ": " + release_signature::VerdictText(verdict);
  std::string text, why;
  manifest::Entries entries;
  if (!platform::fs::ReadWholeFile(list, text, manifest::kMaxBytes) || !manifest::Parse(text, entries, why))
    return std::string(manifest::kName) + ": " + (why.empty() ? "cannot be read" : why);
  return manifest::Check(entries, files, extractionFolder);
}

}  // namespace

bool CUpdateModule::AcceptFullPackage(const std::string& extractionFolder,
                                      const std::set<std::string>& files) {
  fullPackageRefused_ = false;
  // Read here: the full package comes before the engine has read the
  // installed state, and may come to a folder where that cannot be read.
  bool present = false;
  std::string key, why;
  const std::string config = launcherFolder_ + update_paths::kLauncherCfgDir + update_paths::kUpdateCfgName;
  if (!ReadReleaseKey(config, present, key) && platform::fs::Exists(config)) {
    // It may hold a key: only a folder without one is known to have none.
    why = std::string(update_paths::kUpdateCfgName) + " cannot be read, so its release key is unknown";
  } else if (!present) {
    return true;
  } else {
    why = ManifestRefusal(extractionFolder, files, key);
  }
  if (why.empty()) {
    LauncherLog("UnZipFile: the package matches its signed %s", manifest::kName);
    return true;
  }
  LauncherLog("release signature: full package: %s; nothing installed", why.c_str());
  fullPackageRefused_ = true;
  return false;
}
