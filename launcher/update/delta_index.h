// The delta index a release publishes beside its lists
// ("deltaindex_N.xml"): for a file content (by MD5 and size) the contents it
// has deltas from, and each delta's name, size and MD5.
//
//   <Root>
//       <Delta MD5=".." Size=".." Base=".." BaseSize=".." Name="deltas/../...zst" DeltaSize=".."
//       DeltaMD5=".." />
//   </Root>
//
// The index is outside input: an entry that breaks a rule below is dropped
// (and counted), never trusted in part. A delta's name is always the one
// DeltaName gives, so no name can lead anywhere else on the server or disk.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace delta_index {

// The most an index may hold, as the lists' documents.
inline constexpr uint64_t kMaxBytes = 16u << 20;

struct Entry {
  std::string md5;  // of the new content, lower case
  uint32_t size = 0;
  std::string baseMd5;  // of the content the delta starts from
  uint32_t baseSize = 0;
  std::string name;  // DeltaName(md5, baseMd5), below the release's base URL
  uint32_t deltaSize = 0;
  std::string deltaMd5;
};

// "deltas/<md5>/<base md5>.zst".
std::string DeltaName(const std::string& md5, const std::string& baseMd5);

std::string Print(const std::vector<Entry>& entries);

struct Index {
  // New content MD5 -> its deltas, in document order.
  std::map<std::string, std::vector<Entry>> byTarget;
  size_t dropped = 0;  // entries that broke a rule
};

// False when `text` is no index document at all (not XML, no "Root").
bool Parse(const std::string& text, Index& index);

// The first delta (in document order) to the content `md5` of `size` bytes
// from the content `baseMd5` of `baseSize` bytes; null when there is none.
// MD5s in either case.
const Entry* Find(const Index& index, const std::string& md5, uint32_t size, const std::string& baseMd5,
                  uint32_t baseSize);

}  // namespace delta_index
