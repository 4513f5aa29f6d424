#include "launcher/update/server_list.h"

#include <cctype>
#include <cstring>

#include "common/scramble_key.h"
#include "launcher/update/engine_texts.h"
#include "launcher/update/launcher_messages.h"
#include "launcher/update/update_module.h"
#include "launcher/update/update_paths.h"
#include "platform/clock.h"
#include "platform/fs.h"

namespace {

constexpr char kTag[] = "#ver:";

// The tag's number, as atoi reads it but held to 32 bits; false without a tag.
bool FindTag(const std::string& bytes, int32_t& version) {
  const char* text = bytes.c_str();  // the search ends at a zero byte
  const char* at = std::strstr(text, kTag);
  if (!at) return false;
  const char* p = at + sizeof kTag - 1;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value <= INT32_MAX) value = value * 10 + (*p - '0');
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  version = static_cast<int32_t>(value);
  return true;
}

}  // namespace

int32_t ServerListVersionOf(const std::string& bytes) {
  int32_t version = 0;
  if (FindTag(bytes, version)) return version;
  std::string plain = bytes;
  scramble::ScrambleServerListBytes(plain);
  return FindTag(plain, version) ? version : 0;
}

int32_t ReadServerListVersion(const std::string& path) {
  std::string bytes;
  if (!platform::fs::ReadWholeFile(path, bytes)) return 0;
  return ServerListVersionOf(bytes);
}

bool CUpdateModule::UpdateServerList() {
  using namespace update_paths;
  const std::string folder = launcherFolder_ + kServerListDir;
  platform::fs::CreateDirs(folder);
  const std::string installed = folder + kServerListName;
  const std::string published = patchTempPath_ + kServerListName;
  serverListRefused_ = false;

  // The query keeps caches out.
  const _tstringA query = "?r=" + _tstringA(static_cast<int>(static_cast<int32_t>(platform::UnixNow())));
  if (releaseKeyPresent_) {
    // A signed release without a server list has none to install; a
    // package's was checked with the package.
    if (!verified_.statement.Find(release_statement::Kind::kServerList)) return true;
    if (!packageMode_ && !FetchVerified(release_statement::Kind::kServerList, "Bin\\config\\serverlist.ini",
                                        false, query, published, LM_NETWORK_ERROR)) {
      serverListRefused_ = true;
      return false;
    }
    // What is copied below is what was checked.
    if (!platform::fs::WriteFileAtomic(published, verified_.serverList)) {
      SetLog(kLogFile, "%s cannot be written; the installed server list stays", published.c_str());
      return false;
    }
  } else if (!packageMode_) {
    if (DownloadFile(RemoteUrl("Bin\\config\\serverlist.ini") + query, "", "", "", published, true) == 0)
      return false;
  }
  // A package's list is installed as it comes, but for signed releases: the
  // studio's signature on an old list is no reason to go back to it.
  if (!packageMode_ || releaseKeyPresent_) {
    const int32_t installedVersion = ReadServerListVersion(installed);
    const int32_t publishedVersion =
        releaseKeyPresent_ ? ServerListVersionOf(verified_.serverList) : ReadServerListVersion(published);
    if (!packageMode_)
      SetLog(kLogFile, engine_texts::kServerListDownloaded, installedVersion, publishedVersion);
    if (installedVersion >= publishedVersion) return true;
  }
  // The lock keeps a read-only list: its attribute then makes the copy fail.
  if (platform::fs::Exists(installed) && !platform::fs::Exists(folder + kServerListLockName))
    platform::fs::SetNormal(installed);
  if (!platform::fs::CopyFile(published, installed, false)) SetLog(kLogFile, "%s", "");
  return true;
}
