#include "tools/fetcher/whole_update_file_check.h"

#include <algorithm>

#include "tools/fetcher/verify_digest.h"

namespace {

uint32_t StatedSize(const unsigned char* file) {
  return file[0] | (file[1] << 8) | (file[2] << 16) | (static_cast<uint32_t>(file[3]) << 24);
}

}  // namespace

WholeUpdateFileCheck::WholeUpdateFileCheck(size_t maxContentBytes) : maxContentBytes_(maxContentBytes) {}

bool WholeUpdateFileCheck::Takes(const unsigned char* head, size_t size) const {
  return size >= 4 && inflate_.Ready() && StatedSize(head) <= maxContentBytes_;
}

WholeUpdateFileCheck::Result WholeUpdateFileCheck::Check(const unsigned char* file, size_t size,
                                                         const std::string& expectedMd5,
                                                         std::string& contentMd5) {
  contentMd5.clear();
  if (Takes(file, size)) {
    const size_t stated = StatedSize(file);
    if (outCap_ < std::max<size_t>(stated, 1)) {
      outCap_ = std::max<size_t>({stated, outCap_ * 2, 64 * 1024});
      outCap_ = std::min(outCap_, std::max<size_t>(maxContentBytes_, stated));
      out_.reset(new unsigned char[outCap_]);
    }
    size_t used = 0, produced = 0;
    // Sized to the stated content exactly: a longer content fails here and
    // the streaming check names it.
    if (inflate_.Run(file + 4, size - 4, out_.get(), stated, used, produced)) {
      if (used < size - 4) return Result::kTrailingBytes;
      contentMd5 = WholeContentMd5(out_.get(), produced);
      if (contentMd5.empty()) return Result::kBadStream;
      if (produced != stated) return Result::kSizeMismatch;
      return UpdateFileVerifier::SameMd5Text(contentMd5, expectedMd5) ? Result::kOk : Result::kMd5Mismatch;
    }
  }
  UpdateFileVerifier verifier;
  verifier.Feed(file, size);
  const Result result = verifier.Finish(expectedMd5);
  contentMd5 = verifier.ContentMd5();
  return result;
}
