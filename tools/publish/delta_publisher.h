// The deltas of a publication: for each file of the new release whose content
// differs from what one of the K releases before it had under the same name,
// a delta from that content (binary_delta.h), kept when it is smaller than
// the whole update file, and the index that lists them (delta_index.h).
//
// Earlier contents come from the publisher's own store beside the served
// tree ("delta-bases\<md5>.gz", update files as served), which holds the
// contents of the last K releases; the release just before is also read
// from the tree published before, so a first run with deltas has bases.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "launcher/update/delta_index.h"
#include "launcher/update/file_entry.h"

namespace delta_publish {

inline constexpr char kStoreName[] = "delta-bases";
// zstd's level, as `zstd --patch-from -19 --long`.
inline constexpr int kLevel = 19;

struct NewFile {
  std::string listName;     // as in the lists
  std::string md5;          // of the content
  uint32_t size = 0;        // content bytes
  std::string source;       // the release's file (the content itself)
  uint64_t wholeBytes = 0;  // the update file a client would fetch instead
};

struct Job {
  std::vector<NewFile> files;
  // The lists (client and launcher together, by list name) of the releases
  // before, newest first, at most K.
  std::vector<FileEntryMap> earlier;
  std::string storeDir;  // ends with a backslash
  // The update file of the release just before for a list name: the tree
  // published before serves the newest of earlier[0]'s contents.
  std::function<std::string(const std::string& listName)> previousUpdateFile;
  std::string outDir;  // the staging tree; deltas go below it
};

struct Result {
  std::vector<delta_index::Entry> entries;
  size_t bases = 0;                         // pairs tried
  size_t unreadableBases = 0;               // a base neither the store nor the tree held
  uint64_t deltaBytes = 0, wholeBytes = 0;  // of the files that got a delta
};

bool MakeDeltas(const Job& job, Result& result, std::string& error);

// Where a delta of the index (its "deltas/..." name) is below `outDir`.
std::string DeltaPath(const std::string& outDir, const std::string& name);

// Copies each content (MD5, its update file) the store lacks into it; a
// content whose update file is missing is left out.
bool AddToStore(const std::string& storeDir, const std::vector<std::pair<std::string, std::string>>& contents,
                std::string& error);
// Removes every stored content whose MD5 `keep` lacks.
void PruneStore(const std::string& storeDir, const std::set<std::string>& keep);

}  // namespace delta_publish
