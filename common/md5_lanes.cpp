/*
 * Runs many MD5 streams side by side. Each Stream keeps its own state, length and up to 63
 * buffered bytes, and borrows the whole blocks of its fed piece by pointer. Hash picks up to one
 * holding stream per lane, in a fair order, and hashes as many blocks as all chosen streams have
 * through a SIMD kernel, or one stream at a time when no kernel applies. Finish absorbs what is
 * left, pads and recycles the id, and HexDigests drives all of this for whole buffers.
 */
#include "common/md5_lanes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/md5_block.h"
#include "common/md5_lanes_kernels.h"

namespace md5_lanes {
namespace {

// A null kernel, for kScalar or for a kind this build lacks, makes Hash absorb streams one at a
// time.
md5_lanes_kernels::Kernel KernelOf(Kind kind) {
  switch (kind) {
    case Kind::kScalar:
      return nullptr;
    case Kind::kSse2:
      return md5_lanes_kernels::Sse2();
    case Kind::kAvx2:
      return md5_lanes_kernels::Avx2();
    case Kind::kAvx512:
      return md5_lanes_kernels::Avx512();
  }
  return nullptr;
}

// Sizes the per-call arrays in Hash; lanes_ must not exceed it.
constexpr int kMaxLanes = 16;

}  // namespace

std::vector<std::string> HexDigests(const std::vector<Buffer>& buffers, Kind kind) {
  Streams streams(kind);
  std::vector<int> ids(buffers.size());
  for (size_t i = 0; i < buffers.size(); ++i) {
    ids[i] = streams.Open();
    // All buffers are held at once, and HashAll then works through them lane by lane.
    streams.Feed(ids[i], buffers[i].data, buffers[i].size);
  }
  std::vector<int> absorbed;
  streams.HashAll(absorbed);
  std::vector<std::string> digests(buffers.size());
  for (size_t i = 0; i < buffers.size(); ++i) digests[i] = streams.Finish(ids[i]);
  return digests;
}

// An unsupported kind falls back to scalar before lanes_ is derived, so Lanes() then reports 1.
Streams::Streams(Kind kind) : kind_(Supported(kind) ? kind : Kind::kScalar), lanes_(LaneCount(kind_)) {}

int Streams::Open() {
  int id;
  // Freed ids are reused last-freed first.
  if (!free_.empty()) {
    id = free_.back();
    free_.pop_back();
  } else {
    id = static_cast<int>(streams_.size());
    streams_.emplace_back();
  }
  Stream& stream = streams_[static_cast<size_t>(id)];
  stream = Stream();
  std::memcpy(stream.state, md5_block::kInitial, sizeof stream.state);
  return id;
}

bool Streams::Feed(int id, const void* data, size_t size) {
  Stream& stream = streams_[static_cast<size_t>(id)];
  // The held piece's blocks come before the new bytes, so they are absorbed first.
  if (stream.heldBlocks > 0) AbsorbAlone(stream);
  const uint8_t* p = static_cast<const uint8_t*>(data);
  stream.length += size;
  // With 60 buffered and 100 fed, 4 bytes complete the buffered block, which is hashed, leaving 1
  // held block and 32 buffered bytes.
  if (stream.buffered > 0) {
    const size_t take = std::min(size, sizeof stream.buffer - stream.buffered);
    if (take > 0) std::memcpy(stream.buffer + stream.buffered, p, take);
    stream.buffered += take;
    p += take;
    size -= take;
    if (stream.buffered < sizeof stream.buffer) return false;
    md5_block::Compress(stream.state, stream.buffer, 1);
    stream.buffered = 0;
  }
  // The tail goes to the buffer now: it is hashed only after the held
  // blocks, which all come before it.
  stream.buffered = size % 64;
  if (stream.buffered > 0) std::memcpy(stream.buffer, p + size / 64 * 64, stream.buffered);
  stream.heldBlocks = size / 64;
  stream.held = stream.heldBlocks > 0 ? p : nullptr;
  return stream.heldBlocks > 0;
}

bool Streams::Holding(int id) const { return streams_[static_cast<size_t>(id)].heldBlocks > 0; }

void Streams::AbsorbAlone(Stream& stream) {
  md5_block::Compress(stream.state, stream.held, stream.heldBlocks);
  stream.held = nullptr;
  stream.heldBlocks = 0;
}

bool Streams::Hash(std::vector<int>& absorbed) {
  // Up to one stream per lane, starting where the last call stopped so that
  // no stream waits behind others for long.
  int chosen[kMaxLanes];
  int count = 0;
  const size_t n = streams_.size();
  // Example: five streams, cursor_ 3, four lanes, and streams 0, 1 and 4 holding. The search
  // visits 3, 4, 0, 1, 2 and chooses 4, 0, 1, and cursor_ becomes 2.
  for (size_t k = 0; k < n && count < lanes_; ++k) {
    const size_t id = (cursor_ + k) % n;
    if (streams_[id].heldBlocks > 0) chosen[count++] = static_cast<int>(id);
  }
  if (count == 0) return false;
  cursor_ = (static_cast<size_t>(chosen[count - 1]) + 1) % n;

  const md5_lanes_kernels::Kernel kernel = KernelOf(kind_);
  if (count == 1 || kernel == nullptr) {
    // One stream gains nothing from lanes.
    for (int k = 0; k < count; ++k) {
      AbsorbAlone(streams_[static_cast<size_t>(chosen[k])]);
      absorbed.push_back(chosen[k]);
    }
    return true;
  }

  // All lanes run the same number of blocks, the smallest held; longer pieces keep the rest for a
  // later call.
  size_t blocks = SIZE_MAX;
  for (int k = 0; k < count; ++k)
    blocks = std::min(blocks, streams_[static_cast<size_t>(chosen[k])].heldBlocks);
  // Idle lanes hash a copy of the first lane's blocks and are thrown away.
  uint32_t state[4 * kMaxLanes];
  const uint8_t* data[kMaxLanes];
  for (int lane = 0; lane < lanes_; ++lane) {
    const Stream& stream = streams_[static_cast<size_t>(chosen[lane < count ? lane : 0])];
    // The layout is word-major: word w of lane l sits at w * lanes_ + l, so with 8 lanes the third
    // word of lane 3 is at index 19.
    for (int w = 0; w < 4; ++w) state[w * lanes_ + lane] = stream.state[w];
    data[lane] = stream.held;
  }
  kernel(state, data, blocks);
  for (int lane = 0; lane < count; ++lane) {
    Stream& stream = streams_[static_cast<size_t>(chosen[lane])];
    for (int w = 0; w < 4; ++w) stream.state[w] = state[w * lanes_ + lane];
    stream.held += blocks * 64;
    stream.heldBlocks -= blocks;
    if (stream.heldBlocks == 0) {
      stream.held = nullptr;
      absorbed.push_back(chosen[lane]);
    }
  }
  return true;
}

void Streams::HashAll(std::vector<int>& absorbed) {
  while (Hash(absorbed)) {
  }
}

std::string Streams::Finish(int id) {
  Stream& stream = streams_[static_cast<size_t>(id)];
  if (stream.heldBlocks > 0) AbsorbAlone(stream);
  uint8_t tail[128];
  md5_block::Compress(stream.state, tail,
                      md5_block::PadTail(stream.buffer, stream.buffered, stream.length, tail));
  char hex[32];
  md5_block::Hex(stream.state, hex);
  free_.push_back(id);
  return std::string(hex, sizeof hex);
}

}  // namespace md5_lanes
