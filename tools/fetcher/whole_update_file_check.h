// Checks an update file held whole in memory, with the results the streaming
// check (update_file_verifier.h) gives for the same bytes: the stream is
// inflated in one call into a buffer sized by the stated content size, and
// whatever that call refuses is fed to the streaming check, which tells why.
// A caller that digests several contents side by side runs the inflate and
// the verdict on its own (Inflate, then Verdict).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tools/fetcher/update_file_verifier.h"
#include "tools/fetcher/whole_inflate.h"

class WholeUpdateFileCheck {
 public:
  using Result = UpdateFileVerifier::Result;

  // Contents above `maxContentBytes` are not inflated whole.
  explicit WholeUpdateFileCheck(size_t maxContentBytes);

  // The content size a file beginning with `head` (4 bytes at least) states.
  static size_t StatedSize(const unsigned char* head);
  // Whether a file beginning with `head` (`size` bytes, the whole file) is
  // checked here; the others go to the streaming check.
  bool Takes(const unsigned char* head, size_t size) const;
  // `contentMd5` as UpdateFileVerifier::ContentMd5 would hold it.
  Result Check(const unsigned char* file, size_t size, const std::string& expectedMd5,
               std::string& contentMd5);

  // Inflates into `out` (room for StatedSize bytes). True when the content,
  // `produced` bytes, awaits only its digest; false when the file is settled
  // without one, its verdict in `result` and `contentMd5`.
  bool Inflate(const unsigned char* file, size_t size, unsigned char* out, const std::string& expectedMd5,
               size_t& produced, Result& result, std::string& contentMd5);
  // The verdict on a content Inflate left, once its digest is known (empty
  // when the digest could not be taken).
  static Result Verdict(size_t stated, size_t produced, const std::string& contentMd5,
                        const std::string& expectedMd5);

 private:
  const size_t maxContentBytes_;
  WholeInflate inflate_;
  std::unique_ptr<unsigned char[]> out_;  // kept between files: one allocation per size class
  size_t outCap_ = 0;
};
