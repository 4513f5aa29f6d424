/*
 * Verifies an update file as it arrives: Feed keeps the first four bytes as the stated content
 * size and hands the rest to Inflate. Inflate decompresses in 64 KiB chunks, hashing and counting
 * each chunk of output. Finish then reports the first problem found, in a fixed order, or the MD5
 * comparison.
 */
#include "tools/fetcher/update_file_verifier.h"

#include <algorithm>

namespace {

constexpr size_t kInflateChunk = 64 * 1024;

}  // namespace

UpdateFileVerifier::UpdateFileVerifier() {
  // A failed MD5 or zlib setup marks the verifier broken. Feed then ignores input, and Finish
  // gives kBadStream once the header is complete.
  zlibReady_ = inflateInit(&zs_) == Z_OK;
  if (!md5_.Ready()) broken_ = true;
  if (!zlibReady_) broken_ = true;
}

UpdateFileVerifier::~UpdateFileVerifier() {
  if (zlibReady_) inflateEnd(&zs_);
}

void UpdateFileVerifier::Feed(const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  fed_ += size;
  // The four header bytes may arrive split across several Feed calls, so they are collected one at
  // a time before any inflating.
  while (headerHave_ < 4 && size > 0) {
    header_[headerHave_++] = *bytes++;
    --size;
  }
  if (size == 0 || broken_) return;
  // Any input after the stream has ended is only flagged, not inflated.
  if (streamEnded_) {
    trailing_ = true;
    return;
  }
  Inflate(bytes, size);
}

void UpdateFileVerifier::Inflate(const unsigned char* data, size_t size) {
  unsigned char out[kInflateChunk];
  while (size > 0 && !broken_ && !streamEnded_) {
    // avail_in is 32 bits wide.
    const size_t step = std::min<size_t>(size, 1u << 30);
    zs_.next_in = const_cast<unsigned char*>(data);
    zs_.avail_in = static_cast<uInt>(step);
    do {
      zs_.next_out = out;
      zs_.avail_out = sizeof out;
      const int rc = inflate(&zs_, Z_NO_FLUSH);
      const size_t produced = sizeof out - zs_.avail_out;
      if (produced > 0) {
        md5_.Update(out, produced);
        contentBytes_ += produced;
      }
      if (rc == Z_STREAM_END) {
        streamEnded_ = true;
        break;
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR) {
        broken_ = true;
        break;
      }
      // Z_BUF_ERROR with all input consumed means zlib needs the next piece, so the loop stops and
      // waits for it.
      if (rc == Z_BUF_ERROR && zs_.avail_in == 0) break;
    } while (zs_.avail_in > 0 || zs_.avail_out == 0);
    const size_t used = step - zs_.avail_in;
    // If the stream ended before the whole piece was consumed, the leftover bytes are trailing
    // data.
    if (streamEnded_ && used < size) trailing_ = true;
    data += used;
    size -= used;
    if (used == 0 && !streamEnded_) break;
  }
}

UpdateFileVerifier::Result UpdateFileVerifier::Finish(const std::string& expectedMd5) {
  if (headerHave_ < 4) return Result::kTooShort;
  if (broken_) return Result::kBadStream;
  if (trailing_) return Result::kTrailingBytes;
  if (!streamEnded_) return Result::kUnfinishedStream;
  const uint32_t stated =
      header_[0] | (header_[1] << 8) | (header_[2] << 16) | (static_cast<uint32_t>(header_[3]) << 24);
  // The digest text is set before the size check, so ContentMd5 is also available when the result
  // is kSizeMismatch.
  md5Text_ = md5_.FinalHex();
  if (stated != contentBytes_) return Result::kSizeMismatch;
  return SameMd5Text(md5Text_, expectedMd5) ? Result::kOk : Result::kMd5Mismatch;
}

bool UpdateFileVerifier::SameMd5Text(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'F') x = static_cast<char>(x + ('a' - 'A'));
    if (y >= 'A' && y <= 'F') y = static_cast<char>(y + ('a' - 'A'));
    if (x != y) return false;
  }
  return true;
}

const char* UpdateFileVerifier::Describe(Result result) {
  switch (result) {
    case Result::kOk:
      return "content MD5 matches";
    case Result::kTooShort:
      return "shorter than its 4-byte size";
    case Result::kBadStream:
      return "not a valid zlib stream";
    case Result::kUnfinishedStream:
      return "zlib stream cut short";
    case Result::kTrailingBytes:
      return "bytes after the zlib stream";
    case Result::kSizeMismatch:
      return "content size differs from the stated size";
    case Result::kMd5Mismatch:
      return "content MD5 differs from the list";
  }
  return "?";
}
