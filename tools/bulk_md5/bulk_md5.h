// MD5 for the release tools' bulk data: OpenSSL's where the build has it (it
// is the faster one), otherwise the launcher's own (common/md5.h), so that the
// tools also build where OpenSSL is not at hand (the Windows build).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class BulkMd5 {
 public:
  BulkMd5();
  ~BulkMd5();
  BulkMd5(const BulkMd5&) = delete;
  BulkMd5& operator=(const BulkMd5&) = delete;

  // False when the digest could not be set up; Update and FinalHex then do nothing.
  bool Ready() const;
  void Update(const void* data, size_t size);
  // 32 lower-case hex digits; the object is spent afterwards.
  std::string FinalHex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
