#include <string>

#include "launcher/archive/resource_pack.h"

namespace {

// Temporary pack a + 1 takes what temporary pack a cannot; the last one has
// no successor (it would be the destination itself).
std::optional<int> OverflowIndex(int a) {
  if (a < 3) return a - 3;
  return std::nullopt;
}

}  // namespace

bool ResourcePack::CompactInto(int a, const ProgressCallback& progress) {
  if (!IsOpen()) return false;
  ResourcePack destination(report_);
  ResourcePack overflow(report_);
  if (!destination.OpenPack(a - 4) || !destination.LoadDirectory()) return false;
  std::optional<int> overflowIndex = OverflowIndex(a);

  const int total = static_cast<int>(entries_.size());
  int done = 0;
  std::string data;  // one entry's bytes at a time
  for (const auto& [name, entry] : entries_) {
    ResourcePack* target = &destination;
    if (destination.IsFull()) {
      if (overflowIndex && !overflow.IsOpen() &&
          (!overflow.OpenPack(*overflowIndex) || !overflow.LoadDirectory())) {
        return false;
      }
      target = &overflow;
    }
    // Organising must never drop a live entry: one that fits nowhere fails
    // the whole step, and the caller keeps the pack as it was.
    if (!target->IsOpen() || target->IsFull()) {
      Report(fileName_ + ": no room left for " + name + " while organising");
      return false;
    }
    if (!ReadData(entry, data)) return false;
    if (!target->AppendEntry(entry.name, data.data(), entry.StoredSize(), entry.UncompressedSize())) {
      Report(fileName_ + ": cannot copy " + name + " while organising");
      return false;
    }
    ++done;
    if (progress) progress(done, total);
  }
  bool closed = destination.ClosePack();
  return overflow.ClosePack() && closed;
}
