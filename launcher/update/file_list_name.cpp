/*
 * Checks list names for paths that would leave the game root, and converts between list names and
 * download names. Names are scanned byte by byte, but each GBK character is stepped over whole.
 * The two conversions undo each other for names that carry the root prefix after the optional
 * mark.
 */
#include "launcher/update/file_list_name.h"

#include "common/gbk_bytes.h"
#include "launcher/update/update_paths.h"

namespace {

constexpr std::string_view kRoot = update_paths::kGameRootPrefix;
constexpr std::string_view kGz = ".gz";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

const char* WhyNameRefused(std::string_view name) {
  if (!name.empty() && name[0] == update_paths::kLooseFileMark) name.remove_prefix(1);
  if (StartsWith(name, kRoot)) name.remove_prefix(kRoot.size());
  // A name that was only the mark and the prefix, such as "#..\\", is refused here.
  if (name.empty()) return "no file name";
  if (IsSeparator(name[0])) return "absolute path";
  if (name.find(':') != std::string_view::npos) return "drive or stream colon";
  size_t start = 0;
  // Using <= lets a trailing separator produce a last, empty component: "a\\" splits into "a" and
  // "", and is refused.
  while (start <= name.size()) {
    size_t end = start;
    // The second byte of a GBK character may be 0x5C and is no separator.
    while (end < name.size() && !IsSeparator(name[end])) end += GbkCharLength(name, end);
    const std::string_view part = name.substr(start, end - start);
    if (part.empty()) return "empty path component";
    // The target system drops trailing dots and blanks: ".. " is "..".
    if (part.find_first_not_of(". ") == std::string_view::npos) return "dot path component";
    start = end + 1;
  }
  return nullptr;
}

std::string DownloadName(std::string_view listName) {
  std::string name(listName);
  name += kGz;
  const bool loose = !name.empty() && name[0] == update_paths::kLooseFileMark;
  std::string_view rest(name);
  if (loose) rest.remove_prefix(1);
  if (StartsWith(rest, kRoot)) rest.remove_prefix(kRoot.size());
  // A name without the root prefix keeps its whole path: "data\\a" becomes "data\\a.gz".
  return loose ? update_paths::kLooseFileMark + std::string(rest) : std::string(rest);
}

std::string ListNameFromDownloadName(std::string_view downloadName) {
  std::string_view name = downloadName;
  // Only a trailing ".gz" is cut, and the root prefix is added on both paths even when it is
  // already there: "..\\x" becomes "..\\..\\x".
  if (EndsWith(name, kGz)) name.remove_suffix(kGz.size());
  if (!name.empty() && name[0] == update_paths::kLooseFileMark) {
    name.remove_prefix(1);
    return update_paths::kLooseFileMark + std::string(kRoot) + std::string(name);
  }
  return std::string(kRoot) + std::string(name);
}
