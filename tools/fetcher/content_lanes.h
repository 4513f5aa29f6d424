// Contents held whole wait here for their MD5, which is taken side by side
// in SIMD lanes with whatever other contents wait. The contents share one
// memory area; a content's room is free again as soon as its digest is
// taken, so new contents go in beside longer ones still being hashed: the
// lanes stay full while contents keep coming, and one long content is not
// left to run alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/md5_lanes.h"

class ContentLanes {
 public:
  struct Digest {
    uint64_t tag;
    std::string md5;  // lower-case hex
  };

  // `bytes` of memory for the contents.
  explicit ContentLanes(size_t bytes);

  size_t Capacity() const { return cap_; }
  bool Empty() const { return regions_.empty(); }
  // Memory for the next content of up to `size` bytes (at most Capacity),
  // hashing what waits until there is room; digests finished on the way go
  // to `done`. Null for a size above the capacity.
  unsigned char* Room(size_t size, std::vector<Digest>& done);
  // The next content is in Room's memory, `size` bytes: its digest comes
  // with `tag`, at once or from a later call.
  void Add(uint64_t tag, size_t size, std::vector<Digest>& done);
  // Every digest still to come.
  void Drain(std::vector<Digest>& done);

 private:
  struct Region {
    uint64_t tag;
    size_t at;
    size_t size;
    int stream;
  };
  static constexpr size_t kNone = ~size_t{0};
  size_t Fit(size_t size) const;
  void Hash(std::vector<Digest>& done);
  void Settle(uint64_t tag, int stream, std::vector<Digest>& done);

  const size_t cap_;
  std::unique_ptr<unsigned char[]> memory_;  // pages touched only as far as contents reach
  md5_lanes::Streams streams_;
  std::vector<Region> regions_;  // still being hashed, by address
  size_t next_ = 0;              // where Room put the next content
  size_t held_ = 0;              // streams with blocks still to hash
  std::vector<int> absorbed_;
};
