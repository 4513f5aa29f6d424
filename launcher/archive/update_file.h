// Update files: a 4-byte little-endian uncompressed size followed by a zlib
// stream of the file's content.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct UpdateFile {
  uint32_t uncompressedSize = 0;
  std::string stored;  // the zlib stream
};

enum class UpdateFileRead {
  kOk,
  kMissing,   // cannot be opened, or shorter than the 4-byte size
  kTooLarge,  // more stored bytes than any pack can hold
  kReadError,
};

// Largest stream accepted: what fits in a pack's data area.
constexpr uint64_t kMaxStoredSize = 0x60000000 - 0xA00000;

// Reads into `file`, reusing its buffer.
UpdateFileRead ReadUpdateFile(const std::string& path, UpdateFile& file);
// Reads only the stated size, and measures the stream, as ReadUpdateFile
// would judge the file.
UpdateFileRead ReadUpdateFileSizes(const std::string& path, uint32_t& uncompressedSize, uint64_t& storedSize);

// Whether a zlib stream of `storedSize` bytes can inflate to `uncompressedSize`
// at all (deflate expands at most 1032 times); larger claims are refused
// before anything is allocated or written.
bool PlausibleUncompressedSize(uint64_t storedSize, uint64_t uncompressedSize);

enum class InflateResult { kOk, kBadStream, kSinkFailed };

// Inflates a zlib stream that must yield exactly `expectedSize` bytes (a
// longer or shorter result is a bad stream), handing the output to `sink` in
// pieces, so memory stays bounded whatever the size.
InflateResult InflateExact(const std::string& stored, uint32_t expectedSize,
                           const std::function<bool(const char* data, size_t size)>& sink);

// The MD5 text (lower case) of the file's content, as the file lists give
// it; empty when the stream does not inflate to its stated size.
std::string ContentMd5(const UpdateFile& file);
