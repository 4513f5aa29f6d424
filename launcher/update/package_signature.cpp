// Signed releases and offline packages: with a "ReleaseKey" installed, a
// package is checked whole before the update chain may take anything from
// it: the statement it carries must be signed with the installed key, each
// document must be the one the statement names, and every other file it
// brought must be an update file of the verified lists holding exactly the
// listed content, or the delta of one (whose result the downloader and the
// installer hold to the listed content). A package that fails any of it is dropped.
#include <cstring>
#include <map>
#include <vector>

#include "common/launcher_log.h"
#include "common/scramble_key.h"
#include "common/xml_file.h"
#include "launcher/archive/update_file.h"
#include "launcher/update/engine_texts.h"
#include "launcher/update/fetcher_contract.h"
#include "launcher/update/file_list_name.h"
#include "launcher/update/file_list_reader.h"
#include "launcher/update/launcher_install.h"
#include "launcher/update/launcher_messages.h"
#include "launcher/update/release_statement.h"
#include "launcher/update/update_cfg.h"
#include "launcher/update/update_module.h"
#include "launcher/update/update_paths.h"
#include "launcher/update/update_versions.h"
#include "platform/fs.h"

namespace {

namespace statement = release_statement;

struct Refusal {
  std::string why;    // logged after "package "
  std::string shown;  // the window's text; empty: the signature text for `subject`
  std::string subject;
};

_tstringA Lower(const std::string& text) {
  _tstringA lower = text;
  lower.MakeLower();
  return lower;
}

// What "PatchTemp" may hold besides update files: the package's documents,
// their scrambled twins and "version.ini", and, beside them, the logs and
// the incremental configuration the clean-up keeps.
bool IsPackageDocument(const _tstringA& relative) {
  using namespace update_paths;
  for (const char* name : {kUpdateCfgName, kClientFileListName, kLauncherFileListName}) {
    if (relative == Lower(name) || relative == Lower(scramble::TwinName(name))) return true;
  }
  for (const char* name :
       {kServerListName, kManualVersionName, kReleaseStatementName, kKeptIncCfgName, kDeltaIndexName}) {
    if (relative == Lower(name)) return true;
  }
  const auto endsWith = [&relative](const char* ending) {
    const size_t length = std::strlen(ending);
    return relative.size() > length && relative.compare(relative.size() - length, length, ending) == 0;
  };
  return endsWith(".log") || endsWith(".err");
}

// A delta the downloader builds a listed client file from: what it builds
// must have the verified list's MD5, or it is not installed.
bool IsDeltaOfListedFile(const std::string& relative, const std::map<std::string, std::string>& listed) {
  const std::string suffix = fetcher::kDeltaPartSuffix;
  if (relative.size() <= suffix.size() ||
      relative.compare(relative.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  return listed.count(relative.substr(0, relative.size() - suffix.size()) + ".gz") > 0;
}

// Every file below `folder`, as paths relative to `base` in lower case;
// false when a link is found (a package brings none).
bool ListFiles(const std::string& base, const std::string& relative, std::vector<std::string>& files,
               std::string& link) {
  std::vector<platform::fs::DirEntry> entries;
  platform::fs::ListDir(base + relative, entries);
  for (const platform::fs::DirEntry& entry : entries) {
    const std::string path = relative + entry.name;
    if (entry.isLink) {
      link = path;
      return false;
    }
    if (entry.isDirectory) {
      if (!ListFiles(base, path + "\\", files, link)) return false;
      continue;
    }
    files.push_back(Lower(path));
  }
  return true;
}

// Where the package brings each listed file, in lower case, with its
// content MD5: client files under their download names without the loose
// mark, launcher files under their paths + ".gz".
std::map<std::string, std::string> PackagedFiles(const std::string& clientList,
                                                 const std::string& launcherList) {
  std::map<std::string, std::string> files;
  VisitFileList(
      update_paths::kClientFileListName,
      [&files](const std::string& name, const std::string& md5, uint32_t) {
        std::string path = DownloadName(name);
        if (!path.empty() && path[0] == update_paths::kLooseFileMark) path.erase(0, 1);
        files.emplace(Lower(path), Lower(md5));
      },
      &clientList);
  VisitFileList(
      update_paths::kLauncherFileListName,
      [&files](const std::string& name, const std::string& md5, uint32_t) {
        LauncherEntryPaths paths;
        if (LauncherPathsOf(name, paths)) files.emplace(Lower(paths.relative + ".gz"), Lower(md5));
      },
      &launcherList);
  return files;
}

}  // namespace

bool CUpdateModule::AcceptPackagedRelease() {
  if (!releaseKeyPresent_) return true;
  // A package is checked against the installed key alone; one that hands
  // over to a new key installs it with its configuration.
  runReleaseKeys_.assign(1, releaseKey_);
  verified_ = VerifiedRelease();
  const std::string folder = patchTempPath_;
  const int installed = InnerVersionNumber(versions_.installedInner);

  const auto check = [&]() -> Refusal {
    using namespace update_paths;
    std::string text, why;
    statement::Statement release;
    if (!platform::fs::ReadWholeFile(folder + kReleaseStatementName, text, statement::kMaxBytes))
      return {std::string(kReleaseStatementName) + ": no release statement", "", kReleaseStatementName};
    if (!statement::ReadSigned(text, runReleaseKeys_, release, why))
      return {std::string(kReleaseStatementName) + ": " + why, "", kReleaseStatementName};
    verified_.statement = release;
    const std::pair<statement::Kind, const char*> documents[] = {
        {statement::Kind::kConfig, kUpdateCfgName},
        {statement::Kind::kClientList, kClientFileListName},
        {statement::Kind::kLauncherList, kLauncherFileListName},
        {statement::Kind::kServerList, kServerListName}};
    for (const auto& [kind, name] : documents) {
      const std::string path = folder + name;
      // A release without a server list: its package brings none.
      if (kind == statement::Kind::kServerList && !release.Find(kind) && !platform::fs::Exists(path))
        continue;
      std::string bytes;
      if (!platform::fs::ReadWholeFile(path, bytes, kMaxXmlFileBytes))
        return {std::string(name) + ": missing from the package", "", name};
      if (!statement::Matches(release, kind, bytes, why)) return {std::string(name) + ": " + why, "", name};
      *verified_.Bytes(kind) = std::move(bytes);
    }

    _tstringA client, inner;
    std::vector<_tstringA> netcom, telecom;
    if (!ParseUpdateCfg(folder + kUpdateCfgName, client, inner, netcom, telecom, kInternetUpdateSection,
                        &verified_.config))
      return {std::string(kUpdateCfgName) + ": the signed configuration does not parse", "", kUpdateCfgName};
    if (release.number < installed) {
      _tstringA shown;
      shown.Format(2, engine_texts::kRollbackRefused, release.number, installed);
      return {std::string(kUpdateCfgName) + ": InnerVersion " + std::to_string(release.number) +
                  " is below " + std::to_string(installed),
              shown, kUpdateCfgName};
    }
    if (InnerVersionNumber(inner) != release.number || client != release.clientVersion ||
        packageTargetVersion_ != release.clientVersion)
      return {std::string(kUpdateCfgName) + ": the versions of the package (" + packageTargetVersion_ + ", " +
                  client + ", " + inner + ") are not the statement's (" + release.clientVersion + ", " +
                  std::to_string(release.number) + ")",
              "", kUpdateCfgName};

    const std::map<std::string, std::string> listed =
        PackagedFiles(verified_.clientList, verified_.launcherList);
    std::vector<std::string> files;
    std::string link;
    if (!ListFiles(folder, "", files, link)) return {link + ": a link, which no package brings", "", link};
    UpdateFile file;
    for (const std::string& relative : files) {
      if (IsPackageDocument(relative) || IsDeltaOfListedFile(relative, listed)) continue;
      const auto entry = listed.find(relative);
      if (entry == listed.end()) return {relative + ": not a file of the verified lists", "", relative};
      const std::string md5 =
          ReadUpdateFile(folder + relative, file) == UpdateFileRead::kOk ? ContentMd5(file) : std::string();
      if (md5 != entry->second)
        return {relative + ": content MD5 " + (md5.empty() ? "(not an update file)" : md5) +
                    " is not the verified list's " + entry->second,
                "", relative};
    }
    verified_.present = true;
    return {};
  };

  const Refusal refusal = check();
  if (refusal.why.empty()) {
    SetLog(kLogFile, "package: release statement %d holds for every file", verified_.statement.number);
    return true;
  }
  verified_ = VerifiedRelease();
  DropPackage();
  _tstringA shown = refusal.shown;
  if (shown.empty()) shown.Format(1, engine_texts::kSignatureRefused, refusal.subject.c_str());
  RefuseRelease(LM_MANUAL_PATCH_FAILED, "package " + refusal.why, shown);
  return false;
}
