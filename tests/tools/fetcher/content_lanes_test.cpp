// The ring of contents waiting for their digests: a content must stay
// untouched until its stream is hashed, whatever the lengths, the wrap-around
// and the order the lanes finish in.
#include "tools/fetcher/content_lanes.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "tests/tools/fetcher/fetcher_test_env.h"

namespace {

using fetcher_test::Content;
using fetcher_test::Md5Hex;

TEST(ContentLanes, EveryContentGetsItsOwnDigestThroughTheRing) {
  struct Row {
    size_t capacity;
    size_t longest;  // contents are 0 to this many bytes
    int drainOneIn;  // a Drain after about one content in this many; 0 never
  } rows[] = {
      {4096, 4096, 0},        // contents up to the whole ring
      {4096, 300, 0},         // many short ones: every lane busy
      {100000, 30000, 7},     // wrap-arounds between drains
      {1 << 20, 200000, 0},   // long lanes beside short ones
      {1 << 20, 1 << 20, 3},  // some fill the ring alone
      {65536, 65, 0},         // about one block each
  };
  std::mt19937 random(21);
  for (const Row& r : rows) {
    SCOPED_TRACE("capacity " + std::to_string(r.capacity) + ", longest " + std::to_string(r.longest));
    ContentLanes lanes(r.capacity);
    std::map<uint64_t, std::string> expected, got;
    std::vector<ContentLanes::Digest> done;
    const auto take = [&] {
      for (ContentLanes::Digest& digest : done) {
        EXPECT_TRUE(expected.count(digest.tag)) << "tag " << digest.tag;
        EXPECT_TRUE(got.emplace(digest.tag, digest.md5).second) << "tag " << digest.tag << " twice";
      }
      done.clear();
    };
    for (uint64_t tag = 0; tag < 200; ++tag) {
      const size_t size = random() % (r.longest + 1);
      const std::string content = Content(size, static_cast<uint32_t>(tag));
      unsigned char* room = lanes.Room(size, done);
      ASSERT_NE(room, nullptr);
      std::copy(content.begin(), content.end(), room);
      expected[tag] = Md5Hex(content);
      lanes.Add(tag, size, done);
      take();
      if (r.drainOneIn && random() % r.drainOneIn == 0) {
        lanes.Drain(done);
        take();
        EXPECT_TRUE(lanes.Empty());
      }
    }
    lanes.Drain(done);
    take();
    EXPECT_TRUE(lanes.Empty());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(lanes.Room(r.capacity + 1, done), nullptr);
  }
}

}  // namespace
