#include "tools/fetcher/content_lanes.h"

#include <algorithm>

ContentLanes::ContentLanes(size_t bytes) : cap_(bytes), memory_(new unsigned char[bytes ? bytes : 1]) {}

size_t ContentLanes::Fit(size_t size) const {
  // The lowest gap that holds it: contents stay packed at the start, and
  // pages beyond are not touched while few wait.
  size_t end = 0;
  for (const Region& region : regions_) {
    if (region.at - end >= size) return end;
    end = region.at + region.size;
  }
  return cap_ - end >= size ? end : kNone;
}

unsigned char* ContentLanes::Room(size_t size, std::vector<Digest>& done) {
  if (size > cap_) return nullptr;
  // Every region is held by its stream, so hashing frees them in the end.
  while ((next_ = Fit(size)) == kNone) Hash(done);
  return memory_.get() + next_;
}

void ContentLanes::Add(uint64_t tag, size_t size, std::vector<Digest>& done) {
  const int stream = streams_.Open();
  if (!streams_.Feed(stream, memory_.get() + next_, size)) {
    // Under one block: copied already.
    Settle(tag, stream, done);
    return;
  }
  ++held_;
  const auto after =
      std::find_if(regions_.begin(), regions_.end(), [&](const Region& r) { return r.at > next_; });
  regions_.insert(after, Region{tag, next_, size, stream});
  // Hashing waits until every lane has a stream.
  while (held_ >= static_cast<size_t>(streams_.Lanes())) Hash(done);
}

void ContentLanes::Drain(std::vector<Digest>& done) {
  while (held_ > 0) Hash(done);
}

void ContentLanes::Hash(std::vector<Digest>& done) {
  absorbed_.clear();
  streams_.Hash(absorbed_);
  for (int id : absorbed_) {
    --held_;
    const auto it =
        std::find_if(regions_.begin(), regions_.end(), [&](const Region& r) { return r.stream == id; });
    Settle(it->tag, id, done);
    regions_.erase(it);
  }
}

void ContentLanes::Settle(uint64_t tag, int stream, std::vector<Digest>& done) {
  done.push_back(Digest{tag, streams_.Finish(stream)});
}
