// Signed releases and the full client package: with a release key installed,
// the statement served beside the package bounds its download and must name
// the archive's size and SHA-256 before the archiver runs on it; the unpacked
// files must then be exactly those of the package's signed content list
// before any of them moves into the client folder.
#include "common/launcher_log.h"
#include "launcher/update/full_package_manifest.h"
#include "launcher/update/release_signature.h"
#include "launcher/update/release_statement.h"
#include "launcher/update/update_cfg.h"
#include "launcher/update/update_module.h"
#include "launcher/update/update_paths.h"
#include "platform/fs.h"

namespace manifest = full_package_manifest;
namespace statement = release_statement;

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

CUpdateModule::FullPackageKey CUpdateModule::ReadFullPackageKey() const {
  // Read here: the full package comes before the engine has read the
  // installed state, and may come to a folder where that cannot be read.
  FullPackageKey result;
  const std::string config = launcherFolder_ + update_paths::kLauncherCfgDir + update_paths::kUpdateCfgName;
  if (!ReadReleaseKey(config, result.present, result.key) && platform::fs::Exists(config)) {
    // It may hold a key: only a folder without one is known to have none.
    result.present = true;
    result.why = std::string(update_paths::kUpdateCfgName) + " cannot be read, so its release key is unknown";
  }
  return result;
}

bool CUpdateModule::ReadFullPackageStatement(const FullPackageKey& key, const std::string& archive,
                                             statement::Statement& release, std::string& why) const {
  if (!key.why.empty()) {
    why = key.why;
    return false;
  }
  const std::string path = archive + update_paths::kFullPackageStatementSuffix;
  std::string text;
  if (!platform::fs::ReadWholeFile(path, text, statement::kMaxBytes)) {
    why = "no release statement beside the package";
    return false;
  }
  if (!statement::ReadSigned(text, {key.key}, release, why)) {
    why = "release statement: " + why;
    return false;
  }
  if (!release.Find(statement::Kind::kFullPackage)) {
    why = "the release statement names no full package";
    return false;
  }
  // No rollback rule here: a layout that names a package unpacks it at
  // every start, and the version check after it brings the client up.
  return true;
}

bool CUpdateModule::AcceptFullPackageArchive(const std::string& archive, std::string& why) {
  const FullPackageKey key = ReadFullPackageKey();
  if (!key.present) return true;
  if (!fullPackageDownloadRefusal_.empty()) {
    why = fullPackageDownloadRefusal_;
    return false;
  }
  statement::Statement release;
  uint64_t size = 0;
  statement::Digest digest{};
  if (!ReadFullPackageStatement(key, archive, release, why)) return false;
  if (!statement::Sha256File(archive, size, digest)) {
    why = "the archive cannot be read";
    return false;
  }
  if (!statement::MatchesDigest(release, statement::Kind::kFullPackage, size, digest, why)) return false;
  LauncherLog("UnZipFile: the archive is the full package of release statement %d", release.number);
  return true;
}

bool CUpdateModule::AcceptFullPackage(const std::string& extractionFolder,
                                      const std::set<std::string>& files) {
  const FullPackageKey key = ReadFullPackageKey();
  if (!key.present) return true;
  const std::string why = key.why.empty() ? ManifestRefusal(extractionFolder, files, key.key) : key.why;
  if (why.empty()) {
    LauncherLog("UnZipFile: the package matches its signed %s", manifest::kName);
    return true;
  }
  LauncherLog("release signature: full package: %s; nothing installed", why.c_str());
  fullPackageRefused_ = true;
  return false;
}
