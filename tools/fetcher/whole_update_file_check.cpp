#include "tools/fetcher/whole_update_file_check.h"

#include <algorithm>

#include "tools/fetcher/verify_digest.h"

WholeUpdateFileCheck::WholeUpdateFileCheck(size_t maxContentBytes) : maxContentBytes_(maxContentBytes) {}

size_t WholeUpdateFileCheck::StatedSize(const unsigned char* head) {
  return head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<uint32_t>(head[3]) << 24);
}

bool WholeUpdateFileCheck::Takes(const unsigned char* head, size_t size) const {
  return size >= 4 && inflate_.Ready() && StatedSize(head) <= maxContentBytes_;
}

WholeUpdateFileCheck::Result WholeUpdateFileCheck::Check(const unsigned char* file, size_t size,
                                                         const std::string& expectedMd5,
                                                         std::string& contentMd5) {
  unsigned char* out = nullptr;
  if (Takes(file, size)) {
    const size_t stated = StatedSize(file);
    if (outCap_ < std::max<size_t>(stated, 1)) {
      outCap_ = std::max<size_t>({stated, outCap_ * 2, 64 * 1024});
      outCap_ = std::min(outCap_, std::max<size_t>(maxContentBytes_, stated));
      out_.reset(new unsigned char[outCap_]);
    }
    out = out_.get();
  }
  size_t produced = 0;
  Result result;
  if (!Inflate(file, size, out, expectedMd5, produced, result, contentMd5)) return result;
  contentMd5 = WholeContentMd5(out, produced);
  return Verdict(StatedSize(file), produced, contentMd5, expectedMd5);
}

bool WholeUpdateFileCheck::Inflate(const unsigned char* file, size_t size, unsigned char* out,
                                   const std::string& expectedMd5, size_t& produced, Result& result,
                                   std::string& contentMd5) {
  contentMd5.clear();
  produced = 0;
  if (Takes(file, size)) {
    size_t used = 0;
    // Sized to the stated content exactly: a longer content fails here and
    // the streaming check names it.
    if (inflate_.Run(file + 4, size - 4, out, StatedSize(file), used, produced)) {
      if (used == size - 4) return true;
      result = Result::kTrailingBytes;
      return false;
    }
  }
  UpdateFileVerifier verifier;
  verifier.Feed(file, size);
  result = verifier.Finish(expectedMd5);
  contentMd5 = verifier.ContentMd5();
  return false;
}

WholeUpdateFileCheck::Result WholeUpdateFileCheck::Verdict(size_t stated, size_t produced,
                                                           const std::string& contentMd5,
                                                           const std::string& expectedMd5) {
  if (contentMd5.empty()) return Result::kBadStream;
  if (produced != stated) return Result::kSizeMismatch;
  return UpdateFileVerifier::SameMd5Text(contentMd5, expectedMd5) ? Result::kOk : Result::kMd5Mismatch;
}
