// The lanes' digests against OpenSSL's (the launcher's single-stream MD5
// where OpenSSL is absent), for every kind this processor runs, on every
// short length, around the block edges and on a corpus of streams of very
// unequal lengths fed in random pieces.
#include "common/md5_lanes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/md5.h"
#include "tests/support/temp_dir.h"

#if LAUNCHER_TEST_OPENSSL
#include <openssl/evp.h>
#endif

namespace {

using md5_lanes::Kind;

std::string Reference(const std::string& bytes) {
#if LAUNCHER_TEST_OPENSSL
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < size; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
#else
  return Md5Hex(bytes.data(), bytes.size());
#endif
}

std::string Random(std::mt19937& random, size_t size) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

class Md5Lanes : public testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (!md5_lanes::Supported(GetParam())) GTEST_SKIP() << "not on this processor";
  }
};

TEST_P(Md5Lanes, WholeBuffersOfEveryShortLengthAndAroundBlockEdges) {
  std::mt19937 random(1);
  std::vector<std::string> inputs;
  for (size_t length = 0; length <= 300; ++length) inputs.push_back(Random(random, length));
  for (size_t blocks : {2, 3, 16, 17, 1000}) {
    for (int delta = -9; delta <= 9; ++delta) inputs.push_back(Random(random, blocks * 64 + delta));
  }
  std::vector<md5_lanes::Buffer> buffers;
  for (const std::string& input : inputs) buffers.push_back({input.data(), input.size()});
  // Each buffer also alone, so that a single stream and idle lanes are seen.
  for (size_t count : {inputs.size(), size_t{1}, size_t{3}}) {
    const std::vector<md5_lanes::Buffer> some(buffers.end() - static_cast<std::ptrdiff_t>(count),
                                              buffers.end());
    const std::vector<std::string> digests = md5_lanes::HexDigests(some, GetParam());
    ASSERT_EQ(digests.size(), count);
    for (size_t i = 0; i < count; ++i) {
      const std::string& input = inputs[inputs.size() - count + i];
      EXPECT_EQ(digests[i], Reference(input)) << "length " << input.size() << " of " << count;
    }
  }
}

// Streams that start and end at different times, fed in pieces of random
// sizes; each piece lives in a scratch buffer that is scribbled over as soon
// as the streams let it go, so a late read of it shows in the digest.
TEST_P(Md5Lanes, CorpusFedInRandomPiecesAndBuffersReusedWhenLetGo) {
  std::mt19937 random(2);
  struct Input {
    std::string bytes;
    size_t fed = 0;
    int id = -1;
    std::string scratch;
    std::string digest;
  };
  std::vector<Input> inputs(150);
  for (Input& input : inputs) {
    const uint32_t shape = random() % 10;
    const size_t size = shape < 4   ? random() % 200
                        : shape < 9 ? random() % 150000
                                    : 1000000 + random() % 3000000;
    input.bytes = Random(random, size);
  }
  md5_lanes::Streams streams(GetParam());
  std::vector<size_t> live;  // inputs with a stream open
  size_t next = 0;
  std::vector<int> absorbed;
  const auto feedNext = [&](size_t index) {
    Input& input = inputs[index];
    const size_t piece = std::min<size_t>(input.bytes.size() - input.fed, 1 + random() % 70000);
    input.scratch.assign(input.bytes, input.fed, piece);
    input.fed += piece;
    return streams.Feed(input.id, input.scratch.data(), piece);
  };
  const auto scribble = [](Input& input) {
    for (char& c : input.scratch) c = static_cast<char>(~c);
  };
  while (next < inputs.size() || !live.empty()) {
    // Keep about twice the lanes open, as a reader of many files would.
    while (next < inputs.size() && live.size() < 2 * static_cast<size_t>(streams.Lanes()) + 1) {
      inputs[next].id = streams.Open();
      live.push_back(next++);
    }
    for (size_t k = 0; k < live.size();) {
      Input& input = inputs[live[k]];
      if (streams.Holding(input.id)) {
        ++k;
        continue;
      }
      if (input.fed == input.bytes.size()) {
        input.digest = streams.Finish(input.id);
        scribble(input);
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
        continue;
      }
      if (!feedNext(live[k])) scribble(input);
      ++k;
    }
    absorbed.clear();
    streams.Hash(absorbed);
    for (int id : absorbed) {
      for (size_t index : live) {
        if (inputs[index].id == id) scribble(inputs[index]);
      }
    }
  }
  for (const Input& input : inputs) EXPECT_EQ(input.digest, Reference(input.bytes)) << input.bytes.size();
}

// Finish and Feed while a piece is still held take the held piece first.
TEST_P(Md5Lanes, FinishAndFeedWhileHolding) {
  std::mt19937 random(3);
  const std::string a = Random(random, 10000), b = Random(random, 7777), c = Random(random, 64 * 40);
  md5_lanes::Streams streams(GetParam());
  const int first = streams.Open(), second = streams.Open(), third = streams.Open();
  streams.Feed(first, a.data(), a.size());
  streams.Feed(second, b.data(), 5000);
  streams.Feed(second, b.data() + 5000, b.size() - 5000);
  streams.Feed(third, c.data(), c.size());
  std::vector<int> absorbed;
  ASSERT_TRUE(streams.Hash(absorbed));
  EXPECT_EQ(streams.Finish(first), Reference(a));
  EXPECT_EQ(streams.Finish(second), Reference(b));
  EXPECT_EQ(streams.Finish(third), Reference(c));
  EXPECT_FALSE(streams.Hash(absorbed));
  // Ids are given again and start afresh.
  const int again = streams.Open();
  streams.Feed(again, "abc", 3);
  EXPECT_EQ(streams.Finish(again), Reference("abc"));
}

// Files of many sizes, more than one round of lanes, one of them missing:
// the same digests as the launcher's single-file MD5 gives each.
TEST(Md5OfFiles, EachFileAsAlone) {
  std::mt19937 random(4);
  testing_support::TempDir dir;
  std::vector<std::string> paths, contents;
  for (size_t size :
       {0, 1, 63, 64, 65, 1000, 262143, 262144, 262145, 700001, 5, 128, 3000000, 9, 10, 11, 12, 13}) {
    contents.push_back(Random(random, size));
    paths.push_back(dir / ("f" + std::to_string(paths.size())));
    testing_support::WriteFile(paths.back(), contents.back());
  }
  paths.insert(paths.begin() + 3, dir / "missing");
  contents.insert(contents.begin() + 3, std::string());
  const std::vector<std::string> digests = Md5OfFiles(paths);
  ASSERT_EQ(digests.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(digests[i], i == 3 ? std::string() : Reference(contents[i])) << contents[i].size();
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Md5Lanes,
                         testing::Values(Kind::kScalar, Kind::kSse2, Kind::kAvx2, Kind::kAvx512),
                         [](const testing::TestParamInfo<Kind>& info) {
                           return std::string(md5_lanes::KindName(info.param));
                         });

}  // namespace
