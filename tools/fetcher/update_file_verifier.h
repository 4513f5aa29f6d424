// Checks an update file (4-byte little-endian content size, then a zlib
// stream of the content) as its bytes arrive, in any number of pieces: the
// stream is inflated and the content's MD5 taken on the way, so nothing is
// held but zlib's window.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/fetcher/verify_digest.h"

class UpdateFileVerifier {
 public:
  enum class Result {
    kOk,
    kTooShort,
    kBadStream,
    kUnfinishedStream,
    kTrailingBytes,
    kSizeMismatch,
    kMd5Mismatch
  };

  UpdateFileVerifier();
  ~UpdateFileVerifier();
  UpdateFileVerifier(const UpdateFileVerifier&) = delete;
  UpdateFileVerifier& operator=(const UpdateFileVerifier&) = delete;

  void Feed(const void* data, size_t size);
  // Compares the content with `expectedMd5` (hex text, either letter case).
  Result Finish(const std::string& expectedMd5);

  uint64_t BytesFed() const { return fed_; }
  // The content's MD5 as lower-case hex, once Finish has run on a whole stream.
  const std::string& ContentMd5() const { return md5Text_; }

  static const char* Describe(Result result);
  // Whether two MD5 texts are the same digest (hex, either letter case).
  static bool SameMd5Text(const std::string& a, const std::string& b);

 private:
  void Inflate(const unsigned char* data, size_t size);

  z_stream zs_{};
  bool zlibReady_ = false;
  VerifyDigest md5_;
  unsigned char header_[4] = {};
  size_t headerHave_ = 0;
  uint64_t fed_ = 0;
  uint64_t contentBytes_ = 0;
  bool streamEnded_ = false;
  bool trailing_ = false;
  bool broken_ = false;
  std::string md5Text_;
};
