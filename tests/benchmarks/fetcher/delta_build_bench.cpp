// The downloader's cost per file: building the update file from a delta
// (read the delta and the installed base, decode, digest, deflate, write)
// beside today's whole-file check of the same file (inflate, digest). Both
// are timed in CPU, so bytes_per_second is new content per CPU-second
// (1/that is CPU-seconds per byte); peak_MiB is the process's resident peak,
// which only means something when one benchmark and size runs per process:
//   build/bin/delta_build_bench --benchmark_filter=BM_BuildFromDelta/64
//   build/bin/delta_build_bench --benchmark_filter=BM_WholeFileCheck/64
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "common/md5.h"
#include "launcher/update/binary_delta.h"
#include "launcher/update/delta_build.h"
#include "launcher/update/delta_index.h"
#include "launcher/update/file_list_writer.h"
#include "platform/fs.h"
#include "tools/fetcher/whole_update_file_check.h"

namespace {

// A game-like content: compressible runs and noise, as packed assets are.
std::string GameLike(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = (i / 4096) % 2 ? static_cast<char>(random() & 0x3F) : 'x';
  return text;
}

std::string UpdateFileOf(const std::string& content) {
  uLongf bound = compressBound(static_cast<uLong>(content.size()));
  std::string out(4 + bound, '\0');
  const auto n = static_cast<uint32_t>(content.size());
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  compress(reinterpret_cast<Bytef*>(&out[4]), &bound, reinterpret_cast<const Bytef*>(content.data()),
           static_cast<uLong>(content.size()));
  out.resize(4 + bound);
  return out;
}

void PeakCounter(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Pair {
  std::string base, target;
};
const Pair& Contents(size_t size) {
  static Pair pair;
  if (pair.base.size() != size) {
    pair.base = GameLike(size, 1);
    pair.target = pair.base;
    for (size_t at = 777; at < size; at += size / 16) pair.target[at] ^= 0x55;
  }
  return pair;
}

void BM_BuildFromDelta(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0)) << 20;
  const Pair& pair = Contents(size);
  const std::string folder = std::filesystem::temp_directory_path() / "delta_build_bench";
  std::filesystem::create_directories(folder + "/bin/LauncherCfg/PatchTemp");
  std::filesystem::current_path(folder + "/bin");
  platform::fs::WriteFileAtomic("game.dat", pair.base);
  // Made in a child: making a delta takes far more memory than applying it,
  // and this process's peak is what is reported.
  if (const pid_t child = fork(); child == 0) {
    const auto made = binary_delta::Make(pair.base, pair.target, 19);
    _exit(made && platform::fs::WriteFileAtomic("made.zst", *made) ? 0 : 1);
  } else {
    int status = 0;
    waitpid(child, &status, 0);
  }
  std::string delta;
  if (!platform::fs::ReadWholeFile("made.zst", delta)) {
    state.SkipWithError("no delta made");
    return;
  }
  DeltaBuild build;
  build.baseName = "#..\\bin\\game.dat";
  build.entry.md5 = Md5Hex(pair.target.data(), pair.target.size());
  build.entry.size = static_cast<uint32_t>(size);
  build.entry.baseMd5 = Md5Hex(pair.base.data(), pair.base.size());
  build.entry.baseSize = static_cast<uint32_t>(size);
  build.entry.deltaSize = static_cast<uint32_t>(delta.size());
  build.entry.deltaMd5 = Md5Hex(delta.data(), delta.size());
  build.deltaPath = "LauncherCfg\\PatchTemp\\game.dat.delta.part";
  platform::fs::WriteFileAtomic(build.deltaPath, delta);
  build.md5 = build.entry.md5;
  build.size = build.entry.size;
  build.target = "LauncherCfg\\PatchTemp\\game.dat";
  build.part = build.target + ".part";
  InstalledContentReader installed("");
  for (auto _ : state) {
    uint64_t bytes = 0;
    if (BuildFromDelta(build, installed, bytes) != DeltaApplied::kOk) state.SkipWithError("not applied");
    platform::fs::DeleteFile(build.target);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
  state.counters["delta_KiB"] = static_cast<double>(delta.size()) / 1024.0;
  PeakCounter(state);
}
BENCHMARK(BM_BuildFromDelta)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_WholeFileCheck(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0)) << 20;
  const Pair& pair = Contents(size);
  const std::string file = UpdateFileOf(pair.target);
  const std::string md5 = Md5Hex(pair.target.data(), pair.target.size());
  WholeUpdateFileCheck check(size);
  for (auto _ : state) {
    std::string contentMd5;
    if (check.Check(reinterpret_cast<const unsigned char*>(file.data()), file.size(), md5, contentMd5) !=
        WholeUpdateFileCheck::Result::kOk)
      state.SkipWithError("not checked");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
  PeakCounter(state);
}
BENCHMARK(BM_WholeFileCheck)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
