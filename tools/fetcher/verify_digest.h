// The digest the verifier takes of update file contents. Every check goes
// through these names, so a faster MD5 replaces it here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/md5_lanes.h"
#include "tools/bulk_md5/bulk_md5.h"

// Contents streamed through in pieces (files above the whole-check bound).
using VerifyDigest = BulkMd5;

// A content held whole: its MD5 as lower-case hex, empty when the digest
// could not be set up.
inline std::string WholeContentMd5(const void* data, size_t size) {
  VerifyDigest digest;
  if (!digest.Ready()) return {};
  digest.Update(data, size);
  return digest.FinalHex();
}

// Several contents held whole, in their order: side by side in SIMD lanes,
// several times one stream's speed. One alone gains nothing from lanes.
inline std::vector<std::string> WholeContentMd5s(const std::vector<md5_lanes::Buffer>& contents) {
  if (contents.size() == 1) return {WholeContentMd5(contents[0].data, contents[0].size)};
  return md5_lanes::HexDigests(contents);
}
