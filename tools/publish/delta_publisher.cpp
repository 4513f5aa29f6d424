/*
 * Builds binary deltas for the changed files of a new release and maintains the store of earlier
 * contents they are made from. MakeDeltas goes through each new file and gathers the distinct
 * earlier contents under its list name, newest release first. It reads each one through ReadBase:
 * the store first, then the update file of the tree published before. Every delta smaller than the
 * whole update file is written below the staging tree, and its index entry and byte counts are
 * collected. AddToStore and PruneStore keep the store as "<md5>.gz" copies of update files, and a
 * stored base is used only when its inflated content hashes to that MD5.
 */
#include "tools/publish/delta_publisher.h"

#include <set>

#include "launcher/archive/update_file.h"
#include "launcher/update/binary_delta.h"
#include "platform/fs.h"
#include "tools/publish/update_file_maker.h"

namespace delta_publish {

namespace {

constexpr char kStoredSuffix[] = ".gz";

// storeDir must already end with a backslash; the file name is just the MD5 text followed by
// ".gz".
std::string StoredPath(const std::string& storeDir, const std::string& md5) {
  return storeDir + md5 + kStoredSuffix;
}

// The content of an update file, when it holds exactly `size` bytes.
bool ReadContent(const std::string& updateFile, uint32_t size, std::string& content) {
  UpdateFile file;
  // A declared size other than the expected one rejects the file before any inflating, so a
  // mismatched copy simply fails as a base.
  if (ReadUpdateFile(updateFile, file) != UpdateFileRead::kOk || file.uncompressedSize != size) return false;
  content.clear();
  content.reserve(size);
  // Any result other than kOk makes the read fail, and the caller then treats this source as
  // unusable.
  return InflateExact(file.stored, size, [&content](const char* data, size_t n) {
           content.append(data, n);
           return true;
         }) == InflateResult::kOk;
}

// An earlier content by MD5: from the store, or from the tree published
// before when the release just before had it under this name.
bool ReadBase(const Job& job, const NewFile& file, const FileEntry& base, std::string& content) {
  // The MD5 is checked after inflating, so a store file whose content does not match its name is
  // not used.
  if (ReadContent(StoredPath(job.storeDir, base.md5), base.size, content) && Md5Text(content) == base.md5)
    return true;
  if (job.earlier.empty()) return false;
  const auto previous = job.earlier.front().find(file.listName);
  // The earlier tree serves only the release just before's content, so it is used only when
  // earlier[0] lists this name with the very MD5 wanted.
  if (previous == job.earlier.front().end() || previous->second.md5 != base.md5) return false;
  return ReadContent(job.previousUpdateFile(file.listName), base.size, content) &&
         Md5Text(content) == base.md5;
}

}  // namespace

std::string DeltaPath(const std::string& outDir, const std::string& name) {
  std::string path = outDir + name;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

bool MakeDeltas(const Job& job, Result& result, std::string& error) {
  // Resetting here keeps counts and entries from a previous call out of this one.
  result = Result();
  std::string target, base;
  for (const NewFile& file : job.files) {
    // The distinct earlier contents of this name, newest first.
    std::vector<FileEntry> bases;
    std::set<std::string> seen;
    for (const FileEntryMap& list : job.earlier) {
      const auto it = list.find(file.listName);
      // Skips releases without this name, contents equal to the new one, and MD5s already taken
      // from a newer release, so each distinct base is tried once.
      if (it == list.end() || it->second.md5 == file.md5 || !seen.insert(it->second.md5).second) continue;
      if (binary_delta::Fits(it->second.size, file.size)) bases.push_back(it->second);
    }
    // A file with no usable base is never read from the release.
    if (bases.empty()) continue;
    // The target is read once per file and reused for every base; anything other than exactly
    // file.size bytes stops the whole run.
    if (!platform::fs::ReadWholeFile(file.source, target, binary_delta::kMaxDeltaSpan) ||
        target.size() != file.size) {
      error = "cannot read " + file.source;
      return false;
    }
    bool any = false;
    for (const FileEntry& earlier : bases) {
      ++result.bases;
      // An unreadable base is counted and skipped; it does not fail the publication.
      if (!ReadBase(job, file, earlier, base)) {
        ++result.unreadableBases;
        continue;
      }
      const auto delta = binary_delta::Make(base, target, kLevel);
      // A delta no smaller than the whole file saves nothing.
      if (!delta || delta->size() >= file.wholeBytes) continue;
      delta_index::Entry entry{file.md5,
                               file.size,
                               earlier.md5,
                               earlier.size,
                               delta_index::DeltaName(file.md5, earlier.md5),
                               static_cast<uint32_t>(delta->size()),
                               Md5Text(*delta)};
      const std::string path = DeltaPath(job.outDir, entry.name);
      // The parent folder is cut at the last backslash, which DeltaPath's conversion of slashes
      // guarantees exists in the path.
      if (!platform::fs::CreateDirs(path.substr(0, path.rfind('\\'))) ||
          !platform::fs::WriteFileAtomic(path, *delta)) {
        error = "cannot write " + path;
        return false;
      }
      result.deltaBytes += delta->size();
      result.entries.push_back(std::move(entry));
      any = true;
    }
    // The whole update file is counted once per file however many deltas it got, while deltaBytes
    // adds up every delta.
    if (any) result.wholeBytes += file.wholeBytes;
  }
  return true;
}

bool AddToStore(const std::string& storeDir, const std::vector<std::pair<std::string, std::string>>& contents,
                std::string& error) {
  if (!platform::fs::CreateDirs(storeDir)) {
    error = "cannot create " + storeDir;
    return false;
  }
  // Contents the store already holds are left as they are, so existing bases are not rewritten.
  for (const auto& [md5, updateFile] : contents) {
    const std::string stored = StoredPath(storeDir, md5);
    // A content whose file is gone (a damaged tree) is only not a base.
    if (platform::fs::Exists(stored) || !platform::fs::IsFile(updateFile)) continue;
    // Whole or not at all: a base is trusted by its name.
    if (!platform::fs::CopyFile(updateFile, stored + ".new", false) ||
        !platform::fs::MoveFile(stored + ".new", stored)) {
      error = "cannot store " + stored;
      return false;
    }
  }
  return true;
}

void PruneStore(const std::string& storeDir, const std::set<std::string>& keep) {
  std::vector<platform::fs::DirEntry> entries;
  platform::fs::ListDir(storeDir, entries);
  for (const platform::fs::DirEntry& entry : entries) {
    const std::string& name = entry.name;
    // The MD5 is the name without its last three characters: "<md5>.gz" gives "<md5>".
    const bool stored = name.size() > 3 && name.compare(name.size() - 3, 3, kStoredSuffix) == 0;
    // Any plain file that is not a kept ".gz" is deleted, including a leftover "<md5>.gz.new" from
    // an interrupted AddToStore; folders are left alone.
    if (!entry.isDirectory && (!stored || !keep.count(name.substr(0, name.size() - 3))))
      platform::fs::DeleteFile(storeDir + name);
  }
}

}  // namespace delta_publish
