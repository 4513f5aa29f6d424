// The digest the verifier takes of update file contents. Every check goes
// through these names, so a faster MD5 replaces it here; the contents of
// several files held whole at once are digested side by side instead
// (content_lanes.h).
#pragma once

#include <cstddef>
#include <string>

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
