// MD5 (RFC 1321) of several independent streams at once, one per SIMD lane:
// 16 with AVX-512, 8 with AVX2, 4 with SSE2, chosen from the processor at
// run time, with the single-stream code as the fallback. Digests are 32
// lower-case hex digits, the same as common/md5.h gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace md5_lanes {

enum class Kind { kScalar, kSse2, kAvx2, kAvx512 };

// Streams hashed side by side (1 for kScalar).
int LaneCount(Kind kind);
// "scalar", "sse2", "avx2", "avx512".
const char* KindName(Kind kind);
// Whether this build and this processor can run the kind.
bool Supported(Kind kind);
// The widest supported kind; the environment variable LAUNCHER_MD5_LANES,
// set to a kind's name, narrows it (tests, benchmarks). Decided once.
Kind BestKind();

struct Buffer {
  const void* data = nullptr;
  size_t size = 0;
};
// The digests of many whole buffers, in their order.
std::vector<std::string> HexDigests(const std::vector<Buffer>& buffers, Kind kind = BestKind());

// Streams that arrive in pieces, for a caller that reads many files at once.
// One thread uses an object at a time.
//
// Buffers: Feed keeps a pointer into the caller's piece and copies nothing
// but the at most 63 bytes before and after its whole 64-byte blocks. When
// Feed returns true, the piece's bytes must stay valid and unchanged until
// Hash lists the stream as absorbed (or Finish is called for it); only then
// may the caller reuse the buffer. When it returns false, the piece was
// taken whole and the buffer is free at once.
class Streams {
 public:
  explicit Streams(Kind kind = BestKind());

  // Streams hashed side by side: LaneCount of the kind asked for, or 1 when
  // the processor cannot run it.
  int Lanes() const { return lanes_; }

  // A new stream's id; ids of finished streams are given again.
  int Open();
  // Appends a piece to stream `id`. A stream holds one piece at a time:
  // feeding it while it holds one absorbs that one first, on one lane.
  bool Feed(int id, const void* data, size_t size);
  // Whether stream `id` still holds a piece of the caller's.
  bool Holding(int id) const;
  // Hashes the held pieces side by side until at least one is used up, and
  // appends the ids of the used-up ones to `absorbed`. False when no
  // stream held anything.
  bool Hash(std::vector<int>& absorbed);
  // Hash until nothing is held.
  void HashAll(std::vector<int>& absorbed);
  // The digest of everything fed to stream `id` (a held piece is absorbed
  // first); the id is free afterwards.
  std::string Finish(int id);

 private:
  struct Stream {
    uint32_t state[4];
    uint64_t length = 0;
    uint8_t buffer[64];
    size_t buffered = 0;
    const uint8_t* held = nullptr;  // whole blocks still to hash
    size_t heldBlocks = 0;
  };
  void AbsorbAlone(Stream& stream);

  Kind kind_;
  int lanes_;
  std::vector<Stream> streams_;
  std::vector<int> free_;
  size_t cursor_ = 0;  // where the next Hash starts looking, for fairness
};

}  // namespace md5_lanes
