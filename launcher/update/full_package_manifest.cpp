/*
 * Reads and writes the sha256sum-style content list of a full package and checks an unpacked
 * package against it. Parse turns the text into a map from launcher path to SHA-256. Line writes
 * the same format for one path and digest. Check hashes each unpacked file with FileDigest and
 * compares the files with the map in both directions.
 */
#include "launcher/update/full_package_manifest.h"

#include <sodium.h>

#include <algorithm>
#include <vector>

#include "launcher/update/release_signature.h"
#include "platform/fs.h"

namespace full_package_manifest {

namespace {

// 0x2F is never the second byte of a GBK character, so "/" and "\\" swap
// safely; a "\\" inside a name (a trail byte) is left as it is.
std::string ToLauncherPath(const std::string& path) {
  std::string out = path;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

}  // namespace

bool Parse(const std::string& text, Entries& entries, std::string& why) {
  entries.clear();
  size_t lineNumber = 0;
  // A last line without a newline is read to the end; a final newline yields no extra empty line,
  // but an empty line in between fails.
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Digest digest;
    // At least 67 bytes: 64 hex digits, the blank, the mode mark and one byte of path.
    if (line.size() < 67 || !release_signature::ParseHex(line.substr(0, 64), digest.size(), digest.data()) ||
        line[64] != ' ' || (line[65] != ' ' && line[65] != '*')) {
      why = "line " + std::to_string(lineNumber) + " is not \"<sha256> <path>\"";
      return false;
    }
    const std::string path = line.substr(66);
    const bool control =
        std::any_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    // Duplicates are caught after slashes become backslashes, so "a/b" and "a\b" collide; case is
    // kept, so "A" and "a" do not.
    if (control || !entries.emplace(ToLauncherPath(path), digest).second) {
      why = "line " + std::to_string(lineNumber) + ": " + path +
            " is listed twice or holds a control character";
      return false;
    }
  }
  return true;
}

std::string Line(const Digest& digest, const std::string& relative) {
  std::string path = relative;
  for (char& c : path)
    if (c == '\\') c = '/';
  // Two blanks, the text-mode form, which Parse reads back through its check of the second blank.
  return release_signature::ToHex(digest.data(), digest.size()) + "  " + path + "\n";
}

bool FileDigest(const std::string& path, Digest& digest) {
  // On any failure `digest` is left as it was.
  if (sodium_init() < 0) return false;
  platform::fs::File file;
  if (!file.Open(path, platform::fs::File::Mode::Read)) return false;
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<unsigned char> block(1 << 20);
  for (;;) {
    const int64_t got = file.Read(block.data(), block.size());
    if (got < 0) return false;
    if (got == 0) break;
    crypto_hash_sha256_update(&state, block.data(), static_cast<unsigned long long>(got));
  }
  crypto_hash_sha256_final(&state, digest.data());
  return true;
}

std::string Check(const Entries& entries, const std::set<std::string>& files,
                  const std::string& extractionFolder) {
  std::set<std::string> listed;
  for (const std::string& file : files) {
    // A file outside the extraction folder is looked up by its whole path.
    const std::string relative = file.compare(0, extractionFolder.size(), extractionFolder) == 0
                                     ? file.substr(extractionFolder.size())
                                     : file;
    const auto entry = entries.find(relative);
    if (entry == entries.end()) return relative + " is not in " + kName;
    Digest digest;
    if (!FileDigest(file, digest)) return relative + " cannot be read";
    if (digest != entry->second) return relative + " differs from its SHA-256 in " + kName;
    listed.insert(relative);
  }
  // Every file has matched by now; a listed name never seen among them fails too, so the two sets
  // must be equal.
  for (const auto& [relative, digest] : entries)
    if (!listed.count(relative)) return relative + " is listed in " + kName + " but not in the package";
  return std::string();
}

}  // namespace full_package_manifest
