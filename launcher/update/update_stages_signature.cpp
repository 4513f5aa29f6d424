// Signed releases: with a "ReleaseKey" in the installed configuration, every
// published configuration and list is checked against its ".sig" before the
// engine uses it, a configuration older than what is installed is refused,
// and the launcher's own files must match their signed list before any is
// installed. Without a key nothing here runs.
#include <algorithm>
#include <cctype>
#include <vector>

#include "common/launcher_log.h"
#include "common/md5.h"
#include "launcher/archive/update_file.h"
#include "launcher/transfer/url_for_log.h"
#include "launcher/update/engine_texts.h"
#include "launcher/update/launcher_install.h"
#include "launcher/update/launcher_messages.h"
#include "launcher/update/release_signature.h"
#include "launcher/update/update_cfg.h"
#include "launcher/update/update_module.h"
#include "launcher/update/update_paths.h"
#include "launcher/update/update_versions.h"
#include "platform/fs.h"

namespace {

namespace signature = release_signature;

bool SameDigest(std::string a, std::string b) {
  auto lower = [](std::string& text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  lower(a);
  lower(b);
  return a == b;
}

// The MD5 text of an update file's content; empty when it does not inflate.
std::string ContentDigest(const std::string& path) {
  UpdateFile file;
  if (ReadUpdateFile(path, file) != UpdateFileRead::kOk || file.uncompressedSize > kMaxLauncherFileSize ||
      !PlausibleUncompressedSize(file.stored.size(), file.uncompressedSize))
    return std::string();
  CMd5 md5;
  const InflateResult inflated =
      InflateExact(file.stored, file.uncompressedSize, [&](const char* data, size_t size) {
        md5.Update(data, size);
        return true;
      });
  return inflated == InflateResult::kOk ? md5.FinalHex() : std::string();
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
  Send(message);
  // After the window's own handling, so the reason is what stays shown.
  SetLogText(kLogWindow, windowText);
  CloseModuleLog();
}

bool CUpdateModule::VerifySigned(const _tstringA& url, const _tstringA& local, uint32_t message,
                                 const _tstringA& signatureUrlGiven) {
  const _tstringA signatureUrl =
      signatureUrlGiven.empty() ? _tstringA(url + signature::kSignatureSuffix) : signatureUrlGiven;
  const _tstringA signatureFile = local + signature::kSignatureSuffix;
  platform::fs::DeleteFile(signatureFile);
  signature::Verdict verdict = signature::Verdict::kNoSignature;
  if (DownloadFile(signatureUrl, "", "", "", signatureFile, false) != 0) {
    for (const std::string& key : runReleaseKeys_) {
      verdict = signature::VerifyFile(local, signatureFile, key);
      if (verdict == signature::Verdict::kValid) break;
    }
  }
  platform::fs::DeleteFile(signatureFile);
  if (verdict == signature::Verdict::kValid) return true;
  // What failed its check must not be used by anything later.
  platform::fs::DeleteFile(local);
  const std::string shown = UrlForLog(url);
  _tstringA text;
  text.Format(1, engine_texts::kSignatureRefused, shown.c_str());
  RefuseRelease(message, shown + ": " + signature::VerdictText(verdict), text);
  return false;
}

bool CUpdateModule::AcceptProbedConfig(const _tstringA& url, const _tstringA& local, int number) {
  if (!releaseKeyPresent_) return true;
  if (number == InnerVersionNumber(versions_.installedInner)) runReleaseKeys_.assign(1, releaseKey_);
  if (!VerifySigned(url, local, LM_NETWORK_ERROR)) return false;
  _tstringA client, inner;
  std::vector<_tstringA> netcom, telecom;
  ParseUpdateCfg(local, client, inner, netcom, telecom, kInternetUpdateSection);
  // A signed copy of an older configuration served again, under its own
  // number or a newer one, would take the client back.
  const int published = InnerVersionNumber(inner);
  const int floor = std::max(InnerVersionNumber(versions_.installedInner), number);
  if (inner.empty() || published < floor) {
    platform::fs::DeleteFile(local);
    _tstringA text;
    text.Format(2, engine_texts::kRollbackRefused, published, floor);
    RefuseRelease(LM_NETWORK_ERROR,
                  UrlForLog(url) + ": InnerVersion " + inner + " is below " + std::to_string(floor) +
                      ", an older configuration served again",
                  text);
    return false;
  }
  // A configuration signed with a trusted key may hand over to a new one:
  // the copies after it and their lists may be signed with either, and the
  // commit leaves only the new one installed.
  bool present = false;
  std::string next;
  if (ReadReleaseKey(local, present, next) && present &&
      std::find(runReleaseKeys_.begin(), runReleaseKeys_.end(), next) == runReleaseKeys_.end()) {
    SetLog(kLogFile, "release key %s trusted from number %d on", next.c_str(), number);
    runReleaseKeys_.push_back(next);
  }
  return true;
}

_tstringA CUpdateModule::NumberedListUrl(const char* path) const {
  _tstringA url = RemoteUrl(path);
  if (!latestNumber_.empty() && latestNumber_ != "0")
    url = url.Left(static_cast<size_t>(url.ReverseFind('.'))) + "_" + latestNumber_ + ".xml";
  return url;
}

bool CUpdateModule::AcceptPublishedList(const _tstringA& url, const _tstringA& local, uint32_t message) {
  if (!releaseKeyPresent_ || packageMode_) return true;
  return VerifySigned(url, local, message);
}

bool CUpdateModule::AcceptReleaseLists(const _tstringA& launcherUrl, const _tstringA& launcherList) {
  if (!releaseKeyPresent_ || packageMode_) return true;
  if (!VerifySigned(launcherUrl, launcherList, LM_LAUNCHER_LIST_FAILED)) return false;
  // The client list too, before the launcher installs anything of this
  // release: a release is taken whole or not at all.
  const _tstringA clientUrl = NumberedListUrl("Bin\\LauncherCfg\\ClientFileList.xml");
  const _tstringA clientList = patchTempPath_ + update_paths::kClientFileListName;
  if (DownloadFile(clientUrl, "", "", "", clientList, true) == 0) {
    _tstringA text;
    text.Format(1, engine_texts::kSignatureRefused, UrlForLog(clientUrl).c_str());
    RefuseRelease(LM_LAUNCHER_LIST_FAILED, UrlForLog(clientUrl) + ": cannot be fetched", text);
    return false;
  }
  return VerifySigned(clientUrl, clientList, LM_LAUNCHER_LIST_FAILED);
}

bool CUpdateModule::AcceptPackagedRelease() {
  if (!releaseKeyPresent_) return true;
  runReleaseKeys_.assign(1, releaseKey_);
  // The package carries each document's signature as an entry of its own,
  // unpacked beside it.
  for (const char* name : {update_paths::kUpdateCfgName, update_paths::kClientFileListName,
                           update_paths::kLauncherFileListName, update_paths::kServerListName}) {
    const std::string path = patchTempPath_ + name;
    // A package need not bring a server list; one it brings is signed.
    if (path == patchTempPath_ + update_paths::kServerListName && !platform::fs::Exists(path)) continue;
    signature::Verdict verdict = signature::Verdict::kNoSignature;
    for (const std::string& key : runReleaseKeys_) {
      verdict = signature::VerifyFile(path, path + signature::kSignatureSuffix, key);
      if (verdict == signature::Verdict::kValid) break;
    }
    if (verdict != signature::Verdict::kValid) {
      DropPackage();
      _tstringA text;
      text.Format(1, engine_texts::kSignatureRefused, name);
      RefuseRelease(LM_MANUAL_PATCH_FAILED,
                    std::string("package ") + name + ": " + signature::VerdictText(verdict), text);
      return false;
    }
  }
  _tstringA client, inner;
  std::vector<_tstringA> netcom, telecom;
  const std::string config = patchTempPath_ + update_paths::kUpdateCfgName;
  ParseUpdateCfg(config, client, inner, netcom, telecom, kInternetUpdateSection);
  const int installed = InnerVersionNumber(versions_.installedInner);
  if (inner.empty() || InnerVersionNumber(inner) < installed) {
    DropPackage();
    _tstringA text;
    text.Format(2, engine_texts::kRollbackRefused, InnerVersionNumber(inner), installed);
    RefuseRelease(
        LM_MANUAL_PATCH_FAILED,
        "package NewUpdateCfg.xml: InnerVersion " + inner + " is below " + std::to_string(installed), text);
    return false;
  }
  return true;
}

bool CUpdateModule::AcceptServerList(const _tstringA& url, const _tstringA& local) {
  if (!releaseKeyPresent_ || packageMode_) return true;
  // The query that keeps caches out goes after the signature's name too.
  const size_t query = url.find('?');
  const _tstringA file = url.substr(0, query);
  const _tstringA signatureUrl =
      file + signature::kSignatureSuffix + (query == std::string::npos ? std::string() : url.substr(query));
  if (VerifySigned(file, local, LM_NETWORK_ERROR, signatureUrl)) return true;
  serverListRefused_ = true;
  return false;
}

bool CUpdateModule::AcceptLauncherDownloads() {
  // In package mode the lists were checked with the package.
  if (!releaseKeyPresent_) return true;
  for (const FileEntry& entry : launcherChanges_) {
    LauncherEntryPaths paths;
    if (!entry.selected || !LauncherPathsOf(entry.name, paths)) continue;
    const _tstringA temporary = patchTempPath_ + paths.relative;
    if (!platform::fs::IsFile(temporary)) continue;
    const std::string digest = ContentDigest(temporary);
    if (SameDigest(digest, entry.md5)) continue;
    platform::fs::DeleteFile(temporary);
    _tstringA text;
    text.Format(1, engine_texts::kLauncherFileMismatch, paths.relative.c_str());
    RefuseRelease(LM_LAUNCHER_UPDATE_FAILED,
                  paths.relative + ": content MD5 " + (digest.empty() ? "(not an update file)" : digest) +
                      " is not the signed list's " + entry.md5 + "; no launcher file installed",
                  text);
    return false;
  }
  return true;
}
