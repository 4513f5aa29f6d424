// Unpacking an offline package with the zip wrapper (every entry extracted
// the way the engine does it) next to `unzip -o` of the same package into the
// same kind of folder, in the same rounds. The package is made by the real
// zip program in a temporary folder removed at the end.
//
//   build/bin/zip_unpack_benchmark [--package_mib=500] [--entries=2000] [--folders=20]
//                                  [--no_folder_memory] [--benchmark_...]
//
// As the engine does, the unpacking holds the path layer's folder memory;
// --no_folder_memory shows what it saves (with many entries in one folder,
// --folders=1, each new file's case-blind lookup otherwise lists the folder).
// Entries are half repetitive text, half noise, so that inflation does real
// work without making the package much smaller than its content.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/tstring.h"
#include "launcher/archive/zip_wrapper.h"
#include "platform/path.h"

namespace {

int g_packageMib = 500;
int g_entries = 2000;
int g_folders = 20;
bool g_folderMemory = true;
int64_t g_packageBytes = 0;

std::string Content(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  const char text[] = "resource data line with a counter ";
  for (size_t i = 0; i < size / 2; ++i) out[i] = text[(i + seed) % (sizeof text - 1)];
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = size / 2; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<char>(x);
  }
  return out;
}

bool Shell(const std::string& command) {
  if (std::system(command.c_str()) == 0) return true;
  std::fprintf(stderr, "failed: %s\n", command.c_str());
  return false;
}

// Files named like a package's (capitals, "/" separators, a few folders),
// zipped by the real program.
bool MakePackage() {
  const size_t entrySize = static_cast<size_t>(int64_t{g_packageMib} * 1024 * 1024 / g_entries);
  for (int i = 0; i < g_entries; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "src/Data/Part%02d/File%05d.PAK", i % g_folders, i);
    std::filesystem::create_directories(std::filesystem::path(name).parent_path());
    FILE* f = std::fopen(name, "wb");
    if (!f) return false;
    const std::string bytes = Content(entrySize, static_cast<uint32_t>(i));
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  g_packageBytes = int64_t{g_entries} * static_cast<int64_t>(entrySize);
  return Shell("cd src && zip -q -r -1 ../package.xpack Data") && Shell("rm -rf src");
}

double PeakRssMiB(int who) {
  struct rusage usage {};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A checksum over the sorted checksums of every file below `folder`: equal
// contents give equal sums whatever the names' letter case.
std::string ContentSum(const std::string& folder) {
  const std::string command =
      "cd " + folder + " && find . -type f -exec md5sum {} + | cut -c1-32 | sort | md5sum";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[128];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  return out;
}

bool UnpackWithWrapper() {
  std::optional<platform::PathLookupScope> paths;
  if (g_folderMemory) paths.emplace();
  FileIO::CZipWrapper zip("package.xpack", FileIO::CZipWrapper::kModeRead);
  if (zip.IsClosed()) return false;
  for (const _tstringA& name : zip.ListFiles()) {
    _tstringA target = "ours\\PatchTemp\\" + name;
    target.MakeLower();
    target.ReplaceChar('/', '\\');
    if (!zip.ExtractFile(name.c_str(), target.c_str())) return false;
  }
  return true;
}

// Each round: both outputs removed and synced, then ours timed, then unzip's
// output removed again and unzip timed, so neither pays for the other's
// writeback.
void BM_UnpackPackage(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double oursSeconds = 0, unzipSeconds = 0;
  const double rssBefore = PeakRssMiB(RUSAGE_SELF);
  for (auto _ : state) {
    std::filesystem::remove_all("ours");
    std::filesystem::remove_all("theirs");
    sync();
    auto t0 = Clock::now();
    if (!UnpackWithWrapper()) state.SkipWithError("the wrapper failed");
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    std::filesystem::remove_all("ours");
    sync();
    auto t1 = Clock::now();
    Shell("mkdir -p theirs/PatchTemp && unzip -q -o package.xpack -d theirs/PatchTemp");
    unzipSeconds += std::chrono::duration<double>(Clock::now() - t1).count();
    oursSeconds += elapsed;
    state.SetIterationTime(elapsed);
  }
  // Once, untimed: both sides hold the same bytes.
  if (!UnpackWithWrapper() || ContentSum("ours") != ContentSum("theirs") || ContentSum("ours").empty()) {
    state.SkipWithError("the wrapper's output differs from unzip's");
  }
  const double mib =
      static_cast<double>(g_packageBytes) * static_cast<double>(state.iterations()) / 1048576.0;
  state.counters["ours_MiB/s"] = mib / oursSeconds;
  state.counters["unzip_MiB/s"] = mib / unzipSeconds;
  state.counters["share_of_unzip"] = unzipSeconds / oursSeconds;
  state.counters["rss_growth_MiB"] = PeakRssMiB(RUSAGE_SELF) - rssBefore;
  state.counters["unzip_peak_rss_MiB"] = PeakRssMiB(RUSAGE_CHILDREN);
  std::filesystem::remove_all("ours");
  std::filesystem::remove_all("theirs");
}

// Takes the benchmark's own flags out of the arguments.
void ReadOwnFlags(int& argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--package_mib=", 14) == 0) {
      g_packageMib = std::atoi(argv[i] + 14);
    } else if (std::strncmp(argv[i], "--entries=", 10) == 0) {
      g_entries = std::atoi(argv[i] + 10);
    } else if (std::strncmp(argv[i], "--folders=", 10) == 0) {
      g_folders = std::atoi(argv[i] + 10);
    } else if (std::strcmp(argv[i], "--no_folder_memory") == 0) {
      g_folderMemory = false;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  if (g_packageMib < 1) g_packageMib = 1;
  if (g_entries < 1) g_entries = 1;
  if (g_folders < 1 || g_folders > 99) g_folders = 20;
}

}  // namespace

int main(int argc, char** argv) {
  ReadOwnFlags(argc, argv);
  benchmark::Initialize(&argc, argv);
  std::string base = std::filesystem::temp_directory_path().string() + "/zip-bench.XXXXXX";
  if (!mkdtemp(base.data())) return 1;
  const std::string previous = std::filesystem::current_path().string();
  std::filesystem::current_path(base);
  if (MakePackage()) {
    const std::string label =
        "UnpackPackage/" + std::to_string(g_packageMib) + "MiB/" + std::to_string(g_entries);
    benchmark::RegisterBenchmark(label.c_str(), BM_UnpackPackage)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
  }
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(base);
  benchmark::Shutdown();
  return 0;
}
