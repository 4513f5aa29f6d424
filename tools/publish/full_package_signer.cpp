/*
 * Writes the signed content list of a full package. ListLines walks "Install\Tarn\" below the
 * package root recursively, in name order, adding one manifest line per file from its digest.
 * WriteFullPackageContentList writes that list and its signature atomically at the root and adds
 * both names to the archive's top-level entries.
 */
#include "tools/publish/full_package_signer.h"

#include <algorithm>

#include "launcher/update/full_package_manifest.h"
#include "platform/fs.h"

namespace fs = platform::fs;
namespace manifest = full_package_manifest;

namespace {

// Every file below `folder`, relative to `root`, in a stable order so the
// same release gives the same list.
bool ListLines(const std::string& root, const std::string& relative, std::string& lines, std::string& error) {
  std::vector<fs::DirEntry> entries;
  if (!fs::ListDir(root + relative, entries)) {
    error = "cannot list " + root + relative;
    return false;
  }
  // Sorting by name makes the list identical for an identical tree, whatever order the directory
  // listing returns.
  std::sort(entries.begin(), entries.end(),
            [](const fs::DirEntry& a, const fs::DirEntry& b) { return a.name < b.name; });
  for (const fs::DirEntry& entry : entries) {
    const std::string name = relative + entry.name;
    // A symbolic link fails the whole list instead of being followed or skipped.
    if (entry.isLink) {
      error = root + name + " is a symbolic link";
      return false;
    }
    if (entry.isDirectory) {
      // A subfolder's lines go in where its name sorts, each name carrying the folder prefix and a
      // backslash.
      if (!ListLines(root, name + "\\", lines, error)) return false;
      continue;
    }
    manifest::Digest digest;
    // Any unreadable file fails the list, so a written list always covers every file found.
    if (!manifest::FileDigest(root + name, digest)) {
      error = "cannot read " + root + name;
      return false;
    }
    lines += manifest::Line(digest, name);
  }
  return true;
}

}  // namespace

bool WriteFullPackageContentList(const std::string& root, const ReleaseSigningKey& key,
                                 std::vector<std::string>& names, std::string& error) {
  std::string lines;
  if (!ListLines(root, "Install\\Tarn\\", lines, error)) return false;
  const std::string list = root + manifest::kName;
  const std::string signature = list + release_signature::kSignatureSuffix;
  if (!fs::WriteFileAtomic(list, lines) || !fs::WriteFileAtomic(signature, SignatureFileText(lines, key))) {
    error = "cannot write " + list;
    return false;
  }
  names.push_back(manifest::kName);
  names.push_back(std::string(manifest::kName) + release_signature::kSignatureSuffix);
  return true;
}
