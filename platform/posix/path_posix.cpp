#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/path.h"
#include "platform/posix/path_cache_posix.h"
#include "platform/text.h"

namespace platform {
namespace {

bool PathExists(const std::string& native) {
  struct stat st {};
  return lstat(native.empty() ? "." : native.c_str(), &st) == 0;
}

// The name in folder `dir` that equals `name` without regard to case; the
// first in byte order when several do, empty when none does.
std::string FindNoCaseUncached(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::vector<std::string> matches;
  while (struct dirent* e = readdir(d)) {
    if (NamesEqualNoCase(e->d_name, name)) matches.emplace_back(e->d_name);
  }
  closedir(d);
  if (matches.empty()) return {};
  return *std::min_element(matches.begin(), matches.end());
}

// What tells a folder's listing is unchanged: the same folder, not written since.
struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{}, ctime{};
  bool operator==(const Stamp& o) const {
    return dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

bool TakeStamp(const std::string& dir, Stamp& stamp) {
  struct stat st {};
  if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  stamp.dev = st.st_dev;
  stamp.ino = st.st_ino;
  stamp.mtime = st.st_mtim;
  stamp.ctime = st.st_ctim;
  return true;
}

// The case-blind key NamesEqualNoCase compares by.
std::string Folded(const std::string& name) {
  std::string key = name;
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return key;
}

struct Listing {
  Stamp stamp;                                                      // taken before the folder was read
  std::unordered_map<std::string, std::vector<std::string>> names;  // folded -> real names
};

// Folders remembered while a PathLookupScope lives, by system path as the
// lookup spells it ("" for the working folder, else ending in '/').
struct FolderMemory {
  std::mutex mutex;
  int scopes = 0;
  std::atomic<bool> active{false};
  std::unordered_map<std::string, Listing> folders;
};

// Bounds the memory of a scope over a very wide tree.
constexpr size_t kMaxFolders = 1024;

FolderMemory& Memory() {
  static auto* memory = new FolderMemory;  // outlives threads still running at exit
  return *memory;
}

bool ReadListing(const std::string& dir, Listing& listing) {
  if (!TakeStamp(dir, listing.stamp)) return false;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  while (struct dirent* e = readdir(d)) listing.names[Folded(e->d_name)].emplace_back(e->d_name);
  closedir(d);
  return true;
}

std::string FirstOf(const std::vector<std::string>& names) {
  return *std::min_element(names.begin(), names.end());
}

std::string FindNoCase(const std::string& dir, const std::string& name) {
  FolderMemory& memory = Memory();
  if (!memory.active.load()) return FindNoCaseUncached(dir, name);
  std::lock_guard<std::mutex> lock(memory.mutex);
  if (memory.scopes == 0) return FindNoCaseUncached(dir, name);
  const std::string key = Folded(name);
  auto it = memory.folders.find(dir);
  if (it != memory.folders.end()) {
    auto hit = it->second.names.find(key);
    if (hit != it->second.names.end()) {
      // Still there: someone else may have renamed or removed it.
      const std::string found = FirstOf(hit->second);
      if (PathExists(dir + found)) return found;
    } else {
      Stamp now;
      if (TakeStamp(dir, now) && now == it->second.stamp) return {};
    }
  }
  Listing listing;
  if (!ReadListing(dir, listing)) {
    if (it != memory.folders.end()) memory.folders.erase(it);
    return {};
  }
  auto hit = listing.names.find(key);
  std::string found = hit == listing.names.end() ? std::string() : FirstOf(hit->second);
  if (it == memory.folders.end() && memory.folders.size() >= kMaxFolders) memory.folders.clear();
  memory.folders[dir] = std::move(listing);
  return found;
}

void SplitNative(const std::string& native, std::string& dir, std::string& name) {
  const size_t slash = native.rfind('/');
  dir = slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
  name = slash == std::string::npos ? native : native.substr(slash + 1);
}

}  // namespace

PathLookupScope::PathLookupScope() {
  FolderMemory& memory = Memory();
  std::lock_guard<std::mutex> lock(memory.mutex);
  ++memory.scopes;
  memory.active = true;
}

PathLookupScope::~PathLookupScope() {
  FolderMemory& memory = Memory();
  std::lock_guard<std::mutex> lock(memory.mutex);
  if (--memory.scopes > 0) return;
  memory.active = false;
  memory.folders.clear();
}

namespace internal {

FolderEntryChange::FolderEntryChange(std::string native) : native_(std::move(native)) {
  FolderMemory& memory = Memory();
  if (!memory.active.load()) return;
  std::string dir, name;
  SplitNative(native_, dir, name);
  std::lock_guard<std::mutex> lock(memory.mutex);
  auto it = memory.folders.find(dir);
  if (it == memory.folders.end()) return;
  watched_ = true;
  Stamp now;
  current_ = TakeStamp(dir, now) && now == it->second.stamp;
}

FolderEntryChange::~FolderEntryChange() {
  if (!watched_) return;
  FolderMemory& memory = Memory();
  std::string dir, name;
  SplitNative(native_, dir, name);
  std::lock_guard<std::mutex> lock(memory.mutex);
  auto it = memory.folders.find(dir);
  if (it == memory.folders.end()) return;
  Listing& listing = it->second;
  // Changed by someone else as well, or no name to keep: read it afresh when next needed.
  if (!current_ || name.empty() || name == "." || name == "..") {
    memory.folders.erase(it);
    return;
  }
  std::vector<std::string>& names = listing.names[Folded(name)];
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
  if (PathExists(native_)) names.push_back(name);
  if (names.empty()) listing.names.erase(Folded(name));
  if (!TakeStamp(dir, listing.stamp)) memory.folders.erase(it);
}

}  // namespace internal

std::string ToNativePath(std::string_view path) {
  std::string native = text::AnsiToUtf8(path);
  std::replace(native.begin(), native.end(), '\\', '/');
  if (native.empty() || PathExists(native)) return native;

  // Walk the components: keep those that exist as given, look up the others
  // in their folder, and keep the rest as given once one is missing.
  std::string out;
  size_t pos = 0;
  if (native[0] == '/') {
    out = "/";
    pos = 1;
  }
  bool parentExists = true;
  while (pos <= native.size()) {
    size_t slash = native.find('/', pos);
    size_t end = slash == std::string::npos ? native.size() : slash;
    std::string comp = native.substr(pos, end - pos);
    if (!comp.empty()) {
      std::string dir = out;
      std::string candidate = out + comp;
      if (parentExists && comp != "." && comp != ".." && !PathExists(candidate)) {
        std::string found = FindNoCase(dir, comp);
        if (found.empty()) {
          parentExists = false;
        } else {
          candidate = out + found;
        }
      }
      out = candidate;
    }
    if (slash == std::string::npos) break;
    if (!out.empty() && out.back() != '/') out += '/';
    pos = slash + 1;
  }
  return out;
}

std::string FromNativePath(std::string_view native) {
  std::string path = text::Utf8ToAnsi(native);
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

}  // namespace platform
