// Signed releases over the network: with a "ReleaseKey" in the installed
// configuration, each probed configuration comes with the signed statement
// of its number, every later document of the release must be the one that
// statement names, and the launcher's own files must hold what the verified
// list says before any is installed. A server that fails a check gives way
// to the next mirror. Without a key nothing here runs.
#include <algorithm>
#include <vector>

#include "common/launcher_log.h"
#include "common/xml_file.h"
#include "launcher/archive/update_file.h"
#include "launcher/transfer/url_for_log.h"
#include "launcher/update/engine_texts.h"
#include "launcher/update/launcher_install.h"
#include "launcher/update/launcher_messages.h"
#include "launcher/update/release_statement.h"
#include "launcher/update/update_cfg.h"
#include "launcher/update/update_module.h"
#include "launcher/update/update_paths.h"
#include "launcher/update/update_versions.h"
#include "platform/clock.h"
#include "platform/fs.h"

namespace {

namespace statement = release_statement;

std::string Shown(const char* format, const std::string& argument) {
  _tstringA text;
  text.Format(1, format, argument.c_str());
  return text;
}

// The MD5 text of an update file's content; empty when it does not inflate.
std::string ContentDigest(const std::string& path) {
  UpdateFile file;
  if (ReadUpdateFile(path, file) != UpdateFileRead::kOk || file.uncompressedSize > kMaxLauncherFileSize)
    return std::string();
  return ContentMd5(file);
}

bool SameDigest(const std::string& a, const std::string& b) {
  _tstringA lowerA = a, lowerB = b;
  lowerA.MakeLower();
  lowerB.MakeLower();
  return lowerA == lowerB;
}

}  // namespace

void CUpdateModule::ReadInstalledReleaseKey() {
  const std::string path = launcherFolder_ + update_paths::kLauncherCfgDir + update_paths::kUpdateCfgName;
  releaseKeyPresent_ = false;
  releaseKey_.clear();
  ReadReleaseKey(path, releaseKeyPresent_, releaseKey_);
  runReleaseKeys_.assign(1, releaseKey_);
  if (releaseKeyPresent_)
    SetLog(kLogFile, "release key %s: published files must be signed", releaseKey_.c_str());
}

void CUpdateModule::RefuseRelease(uint32_t message, const std::string& logLine,
                                  const std::string& windowText) {
  SetLogText(kLogFile, logLine);
  LauncherLog("release signature: %s", logLine.c_str());
  // Nothing of a refused release stays for a later stage or run to take.
  verified_ = VerifiedRelease();
  CleanDirectory(patchTempPath_);
  platform::fs::CreateDir(patchTempPath_);
  Send(message);
  // After the window's own handling, so the reason is what stays shown.
  SetLogText(kLogWindow, windowText);
  CloseModuleLog();
}

bool CUpdateModule::MoveToNextMirror(const std::string& why) {
  if (mirrorIndex_ + 1 >= mirrors_.size()) return false;
  const _tstringA text = "update server " + UrlForLog(baseUrl_) + " failed a check (" + why + "), trying " +
                         UrlForLog(mirrors_[mirrorIndex_ + 1]);
  SetLogText(kLogFile, text);
  LauncherLog("%s", text.c_str());
  baseUrl_ = mirrors_[++mirrorIndex_];
  return true;
}

_tstringA CUpdateModule::StatementUrl(int number) const {
  const _tstringA url =
      RemoteUrl((std::string("Bin\\LauncherCfg\\") + update_paths::kReleaseStatementName).c_str());
  if (number == 0) return url;
  return url.Left(static_cast<size_t>(url.ReverseFind('.'))) + "_" + _tstringA(number) + ".txt";
}

std::string CUpdateModule::CheckProbedRelease(const _tstringA& url, const _tstringA& local, int number,
                                              std::string& shown) {
  // The installed number starts the walk again from the installed key: a
  // key handed over on another server's walk counts only on that walk.
  if (number == InnerVersionNumber(versions_.installedInner)) runReleaseKeys_.assign(1, releaseKey_);
  const std::string configShown = UrlForLog(url);
  shown = Shown(engine_texts::kSignatureRefused, configShown);
  std::string config;
  if (!platform::fs::ReadWholeFile(local, config, kMaxXmlFileBytes)) return configShown + ": cannot be read";

  const _tstringA statementUrl = StatementUrl(number);
  const std::string statementShown = UrlForLog(statementUrl);
  const _tstringA statementFile = patchTempPath_ + update_paths::kReleaseStatementName;
  platform::fs::DeleteFile(statementFile);
  std::string text, why;
  const bool fetched = DownloadFile(statementUrl, "", "", "", statementFile, false) != 0 &&
                       platform::fs::ReadWholeFile(statementFile, text, statement::kMaxBytes);
  platform::fs::DeleteFile(statementFile);
  statement::Statement release;
  if (!fetched || !statement::ReadSigned(text, runReleaseKeys_, release, why)) {
    shown = Shown(engine_texts::kSignatureRefused, statementShown);
    return statementShown + ": " + (fetched ? why : "no release statement");
  }
  if (!statement::Matches(release, statement::Kind::kConfig, config, why)) return configShown + ": " + why;

  _tstringA client, inner;
  std::vector<_tstringA> netcom, telecom;
  if (!ParseUpdateCfg(local, client, inner, netcom, telecom, kInternetUpdateSection, &config))
    return configShown + ": the signed configuration does not parse";
  // A signed copy of an older release served again, under its own number or
  // a newer one, would take the client back.
  const int floor = std::max(InnerVersionNumber(versions_.installedInner), number);
  if (release.number < floor) {
    _tstringA rollback;
    rollback.Format(2, engine_texts::kRollbackRefused, release.number, floor);
    shown = rollback;
    return configShown + ": InnerVersion " + std::to_string(release.number) + " is below " +
           std::to_string(floor) + ", an older release served again";
  }
  if (inner.empty() || InnerVersionNumber(inner) != release.number || client != release.clientVersion)
    return configShown + ": its versions (" + client + ", " + inner + ") are not the statement's (" +
           release.clientVersion + ", " + std::to_string(release.number) + ")";

  // A configuration signed with a trusted key may hand over to a new one:
  // the statements after it may be signed with either, and the commit leaves
  // only the new one installed.
  bool present = false;
  std::string next;
  if (ReadReleaseKey(local, present, next, &config) && present &&
      std::find(runReleaseKeys_.begin(), runReleaseKeys_.end(), next) == runReleaseKeys_.end()) {
    SetLog(kLogFile, "release key %s trusted from number %d on", next.c_str(), number);
    runReleaseKeys_.push_back(next);
  }
  verified_ = VerifiedRelease();
  verified_.present = true;
  verified_.statement = release;
  verified_.config = std::move(config);
  SetLog(kLogFile, "%s: release statement %d holds", configShown.c_str(), release.number);
  LauncherLog("%s: release statement %d holds", configShown.c_str(), release.number);
  return std::string();
}

std::string CUpdateModule::CheckExpiry(std::string& shown) const {
  const int64_t expires = verified_.statement.expires;
  if (!verified_.present || expires == 0 || platform::UnixNow() < expires) return std::string();
  const std::string url = UrlForLog(StatementUrl(verified_.statement.number));
  shown = Shown(engine_texts::kStatementExpired, url);
  return url + ": the release statement expired at " + std::to_string(expires) +
         " (Unix time): the server may be held at an old release";
}

bool CUpdateModule::FetchVerified(statement::Kind kind, const char* remotePath, bool numbered,
                                  const _tstringA& query, const _tstringA& local, uint32_t message) {
  std::string* kept = verified_.Bytes(kind);
  for (;;) {
    const _tstringA url = (numbered ? NumberedListUrl(remotePath) : RemoteUrl(remotePath)) + query;
    const std::string shown = UrlForLog(url);
    std::string bytes, why;
    if (DownloadFile(url, "", "", "", local, true) == 0) {
      why = shown + ": cannot be fetched";
    } else if (!platform::fs::ReadWholeFile(local, bytes, kMaxXmlFileBytes)) {
      why = shown + ": cannot be read";
    } else if (!kept || !statement::Matches(verified_.statement, kind, bytes, why)) {
      why = shown + ": " + why;
    } else {
      *kept = std::move(bytes);
      return true;
    }
    platform::fs::DeleteFile(local);
    if (MoveToNextMirror(why)) continue;
    RefuseRelease(message, why, Shown(engine_texts::kSignatureRefused, shown));
    return false;
  }
}

_tstringA CUpdateModule::NumberedListUrl(const char* path) const {
  _tstringA url = RemoteUrl(path);
  if (!latestNumber_.empty() && latestNumber_ != "0")
    url = url.Left(static_cast<size_t>(url.ReverseFind('.'))) + "_" + latestNumber_ + ".xml";
  return url;
}

bool CUpdateModule::AcceptReleaseLists(const _tstringA& launcherList) {
  return FetchVerified(statement::Kind::kLauncherList, "Bin\\LauncherCfg\\LauncherFileList.xml", true, "",
                       launcherList, LM_LAUNCHER_LIST_FAILED) &&
         FetchVerified(statement::Kind::kClientList, "Bin\\LauncherCfg\\ClientFileList.xml", true, "",
                       patchTempPath_ + update_paths::kClientFileListName, LM_LAUNCHER_LIST_FAILED);
}

bool CUpdateModule::AcceptLauncherDownloads() {
  if (!releaseKeyPresent_) return true;
  for (const FileEntry& entry : launcherChanges_) {
    LauncherEntryPaths paths;
    if (!entry.selected || !LauncherPathsOf(entry.name, paths)) continue;
    const _tstringA temporary = patchTempPath_ + paths.relative;
    if (!platform::fs::IsFile(temporary)) continue;
    const std::string digest = ContentDigest(temporary);
    if (SameDigest(digest, entry.md5)) continue;
    platform::fs::DeleteFile(temporary);
    RefuseRelease(LM_LAUNCHER_UPDATE_FAILED,
                  paths.relative + ": content MD5 " + (digest.empty() ? "(not an update file)" : digest) +
                      " is not the signed list's " + entry.md5 + "; no launcher file installed",
                  Shown(engine_texts::kLauncherFileMismatch, paths.relative));
    return false;
  }
  return true;
}
