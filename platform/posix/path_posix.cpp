#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/text.h"

namespace platform {
namespace {

bool PathExists(const std::string& native) {
  struct stat st {};
  return lstat(native.empty() ? "." : native.c_str(), &st) == 0;
}

// The name in folder `dir` that equals `name` without regard to case; the
// first in byte order when several do, empty when none does.
std::string FindNoCase(const std::string& dir, const std::string& name) {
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

}  // namespace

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
