// MD5 over many files held in memory (2,000 buffers of 4 KiB to 4 MiB, about
// 500 MiB): each lane kind this processor runs, the launcher's single-stream
// MD5, and OpenSSL's single-stream MD5 over the same bytes.
//
//   build/bin/md5_lanes_benchmark [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "common/md5.h"
#include "common/md5_lanes.h"

namespace {

constexpr int kBuffers = 2000;

const std::vector<std::string>& Corpus() {
  static const std::vector<std::string> corpus = [] {
    std::mt19937 random(5);
    std::vector<std::string> out(kBuffers);
    for (std::string& buffer : out) {
      // Log-scale sizes weighted towards the small end, as in a client:
      // many small files, a few big ones, about 500 MiB in all.
      const double u = random() / static_cast<double>(random.max());
      const double log =
          std::log(4096.0) + (std::log(4.0 * 1024 * 1024) - std::log(4096.0)) * std::pow(u, 2.5);
      buffer.resize(static_cast<size_t>(std::exp(log)));
      for (char& c : buffer) c = static_cast<char>(random() >> 24);
    }
    return out;
  }();
  return corpus;
}

int64_t CorpusBytes() {
  int64_t total = 0;
  for (const std::string& buffer : Corpus()) total += static_cast<int64_t>(buffer.size());
  return total;
}

void OpenSslMd5(benchmark::State& state) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  const EVP_MD* md5 = EVP_md5();
  for (auto _ : state) {
    for (const std::string& buffer : Corpus()) {
      EVP_Digest(buffer.data(), buffer.size(), digest, &size, md5, nullptr);
      benchmark::DoNotOptimize(digest);
    }
  }
  state.SetBytesProcessed(state.iterations() * CorpusBytes());
  state.counters["corpus_MiB"] = static_cast<double>(CorpusBytes() >> 20);
}

void LauncherMd5(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& buffer : Corpus()) benchmark::DoNotOptimize(Md5Hex(buffer.data(), buffer.size()));
  }
  state.SetBytesProcessed(state.iterations() * CorpusBytes());
}

void Lanes(benchmark::State& state) {
  const auto kind = static_cast<md5_lanes::Kind>(state.range(0));
  if (!md5_lanes::Supported(kind)) {
    state.SkipWithError("not on this processor");
    return;
  }
  std::vector<md5_lanes::Buffer> buffers;
  for (const std::string& buffer : Corpus()) buffers.push_back({buffer.data(), buffer.size()});
  for (auto _ : state) benchmark::DoNotOptimize(md5_lanes::HexDigests(buffers, kind));
  state.SetLabel(md5_lanes::KindName(kind));
  state.SetBytesProcessed(state.iterations() * CorpusBytes());
}

BENCHMARK(OpenSslMd5)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(LauncherMd5)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(Lanes)
    ->Arg(static_cast<int>(md5_lanes::Kind::kScalar))
    ->Arg(static_cast<int>(md5_lanes::Kind::kSse2))
    ->Arg(static_cast<int>(md5_lanes::Kind::kAvx2))
    ->Arg(static_cast<int>(md5_lanes::Kind::kAvx512))
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  Corpus();  // made before any timing
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
