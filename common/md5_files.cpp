// Several files' digests at once through the MD5 lanes.
#include <algorithm>
#include <memory>
#include <vector>

#include "common/md5.h"
#include "common/md5_lanes.h"
#include "platform/fs.h"

namespace {

// 256 << 10 = 262,144 bytes per read, with one buffer for each file of the group.
constexpr size_t kChunk = 256 << 10;

struct Reading {
  platform::fs::File file;
  int stream = -1;
  bool done = false;
  bool failed = false;
  // The chunk lives on the heap, so the address Streams may hold does not move with the Reading.
  std::unique_ptr<char[]> buffer{new char[kChunk]};
};

}  // namespace

std::vector<std::string> Md5OfFiles(const std::vector<std::string>& paths) {
  std::vector<std::string> digests(paths.size());
  md5_lanes::Streams streams;
  const size_t lanes = static_cast<size_t>(streams.Lanes());
  std::vector<int> absorbed;
  // One lane's worth of files at a time, each read a chunk further whenever
  // the lanes have let its buffer go.
  for (size_t first = 0; first < paths.size(); first += lanes) {
    std::vector<Reading> group(std::min(paths.size() - first, lanes));
    for (size_t k = 0; k < group.size(); ++k) {
      // A file that fails to open still gets a stream, so the Finish below frees its id; only its
      // digest is dropped.
      group[k].failed = !group[k].file.Open(paths[first + k], platform::fs::File::Mode::Read);
      group[k].done = group[k].failed;
      group[k].stream = streams.Open();
    }
    for (;;) {
      bool reading = false;
      for (Reading& r : group) {
        // Reads again at once while Feed takes pieces whole. Once the stream holds one, its buffer
        // waits for Hash.
        while (!r.done && !streams.Holding(r.stream)) {
          const int64_t got = r.file.Read(r.buffer.get(), kChunk);
          // A result of zero bytes is the end of the file; a negative one is a read error.
          if (got <= 0) {
            r.failed = got < 0;
            r.done = true;
            break;
          }
          streams.Feed(r.stream, r.buffer.get(), static_cast<size_t>(got));
        }
        reading = reading || !r.done;
      }
      absorbed.clear();
      // Stops once Hash found nothing held and every file of the group is done.
      if (!streams.Hash(absorbed) && !reading) break;
    }
    for (size_t k = 0; k < group.size(); ++k) {
      const std::string digest = streams.Finish(group[k].stream);
      if (!group[k].failed) digests[first + k] = digest;
    }
  }
  return digests;
}
