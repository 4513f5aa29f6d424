// Inflates a zlib stream held whole in memory in one call. libdeflate where
// the build has it: on update files it runs at about twice zlib's speed, and
// needs no window of its own since the whole output is at hand. Builds
// without it use zlib's one-shot inflate.
#pragma once

#include <cstddef>

class WholeInflate {
 public:
  WholeInflate();
  ~WholeInflate();
  WholeInflate(const WholeInflate&) = delete;
  WholeInflate& operator=(const WholeInflate&) = delete;

  bool Ready() const { return state_ != nullptr; }
  // True when `in` begins with a complete, valid zlib stream (its Adler-32
  // included) whose content fits in `outCap` bytes; `used` and `produced`
  // then hold the bytes of `in` the stream took and the content's length.
  // False for anything else, without saying why.
  bool Run(const unsigned char* in, size_t inSize, unsigned char* out, size_t outCap, size_t& used,
           size_t& produced);

 private:
  void* state_ = nullptr;
};
