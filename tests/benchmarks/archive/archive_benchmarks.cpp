// Throughput of installing update files into packs and of organising a pack,
// each next to its floor measured in the same rounds: cp of the same bytes on
// the same file system (for organising, cp and an fsync of the copy: the
// organiser renames its new pack into place, which makes the file system
// flush it first, so only a durable copy does the same work). The data lives in a temporary folder removed at
// the end.
//
//   build/bin/archive_benchmarks [--benchmark_filter=...]
//
// Update files here carry arbitrary bytes after their size: pack entries are
// stored as delivered and never inflated, so the stream's content does not
// change the work.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/archive/package_installer.h"
#include "launcher/archive/resource_pack.h"
#include "platform/fs.h"

namespace {

constexpr int kUpdateFiles = 2000;
constexpr size_t kUpdateFileSize = 256 * 1024;  // 2000 files: 500 MiB
constexpr int kPackEntries = 4096;
constexpr size_t kPackEntrySize = 256 * 1024;  // 4096 entries: 1 GiB

std::string Noise(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return out;
}

void Stamp(std::string& bytes, uint32_t n) {
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>(n >> (8 * i));
}

void Shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

// cp, then the copy flushed to the disk.
void DurableCopy(const char* from, const char* to) {
  Shell(std::string("cp ") + from + " " + to);
  int fd = open(to, O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) std::fprintf(stderr, "failed: fsync %s\n", to);
  if (fd >= 0) close(fd);
}

void ReportPeakMemory(benchmark::State& state) {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::vector<_tstringA> g_items;

void MakeUpdateFiles() {
  std::filesystem::create_directories("LauncherCfg/PatchTemp/data");
  std::string bytes = Noise(kUpdateFileSize + 4, 1);
  for (int i = 0; i < kUpdateFiles; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "data\\f%04d.pak.gz", i);
    g_items.push_back(name);
    Stamp(bytes, static_cast<uint32_t>(i));
    bytes[0] = 0, bytes[1] = 0, bytes[2] = 0x10, bytes[3] = 0;  // stated size: 1 MiB
    std::snprintf(name, sizeof name, "LauncherCfg\\PatchTemp\\data\\f%04d.pak", i);
    platform::fs::WriteFileAtomic(name, bytes);
  }
}

void RemovePacks() {
  for (const char* pack : {"Data.vsk", "Data1.vsk", "Data2.vsk", "Data3.vsk"}) std::filesystem::remove(pack);
}

// Each benchmark works in a folder of its own below the temporary one.
class InFolder {
 public:
  explicit InFolder(const std::string& name) : previous_(std::filesystem::current_path()) {
    std::filesystem::create_directories(name);
    std::filesystem::current_path(name);
  }
  ~InFolder() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

// Runs `ours` and then `floor` (named `floorName` in the counters) on the same
// bytes in every round, each after its own preparation and a sync so that
// neither pays for the other's writeback; reports both throughputs and ours as
// a share of the floor. The
// floor's output is removed before ours runs too, so that both find the
// pages of a just deleted file to write into.
template <typename Prepare, typename Ours, typename PrepareFloor, typename Floor>
void Paired(benchmark::State& state, const std::string& floorName, int64_t bytes, Prepare prepare, Ours ours,
            PrepareFloor prepareFloor, Floor floor) {
  using Clock = std::chrono::steady_clock;
  double oursSeconds = 0, floorSeconds = 0;
  for (auto _ : state) {
    prepareFloor();
    prepare();
    sync();
    auto t0 = Clock::now();
    if (!ours()) state.SkipWithError("the launcher's operation failed");
    double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    prepareFloor();
    sync();
    auto t1 = Clock::now();
    floor();
    floorSeconds += std::chrono::duration<double>(Clock::now() - t1).count();
    oursSeconds += elapsed;
    state.SetIterationTime(elapsed);
  }
  double mib = static_cast<double>(bytes) * static_cast<double>(state.iterations()) / (1024.0 * 1024.0);
  state.counters["ours_MiB/s"] = mib / oursSeconds;
  state.counters[floorName + "_MiB/s"] = mib / floorSeconds;
  state.counters["percent_of_" + floorName] = 100.0 * floorSeconds / oursSeconds;
  ReportPeakMemory(state);
}

void BM_InstallUpdateFiles(benchmark::State& state) {
  InFolder folder("install");
  CPackageInstaller installer;
  installer.SetBaseFolder("LauncherCfg\\PatchTemp\\");
  Paired(
      state, "cp", int64_t{kUpdateFiles} * kUpdateFileSize,
      [] {
        RemovePacks();
        platform::fs::WriteFileAtomic("Data.vsk", "");
      },
      [&] { return installer.InstallFiles(g_items); }, [] { std::filesystem::remove_all("copy"); },
      [] { Shell("cp -r LauncherCfg/PatchTemp/data copy"); });
  RemovePacks();
  std::filesystem::remove_all("copy");
}

void MakeLargePack() {
  RemovePacks();
  platform::fs::WriteFileAtomic("Data.vsk", "");
  ResourcePack pack;
  pack.OpenPack(0);
  pack.LoadDirectory();
  std::string bytes = Noise(kPackEntrySize, 2);
  for (int i = kPackEntries - 1; i >= 0; --i) {  // written out of name order
    char name[64];
    std::snprintf(name, sizeof name, "..\\data\\e%05d.pak", i);
    Stamp(bytes, static_cast<uint32_t>(i));
    pack.AppendEntry(name, bytes.data(), kPackEntrySize, 2 * kPackEntrySize);
  }
  pack.ClosePack();
}

// The copying part of organising alone: one pack compacted into its
// temporary pack, without putting it in place.
void BM_CompactPack(benchmark::State& state) {
  InFolder folder("organise");
  Paired(
      state, "cp", int64_t{kPackEntries} * kPackEntrySize, [] { std::filesystem::remove("tempData0.vsk"); },
      [] {
        ResourcePack pack;
        bool ok = pack.OpenPack(0) && pack.LoadDirectory() && pack.CompactInto(0);
        return pack.ClosePack() && ok;
      },
      [] { std::filesystem::remove("copy.vsk"); }, [] { Shell("cp Data.vsk copy.vsk"); });
  std::filesystem::remove("tempData0.vsk");
  std::filesystem::remove("copy.vsk");
}

void BM_OrganisePack(benchmark::State& state) {
  InFolder folder("organise");
  CPackageInstaller installer;
  // Organising leaves the same live entries, so every round has the same work.
  Paired(
      state, "durable_cp", int64_t{kPackEntries} * kPackEntrySize, [] {},
      [&] { return installer.OrganisePacks(); },
      [&] {
        // The old pack is freed on a thread of its own after organising
        // returns; the copy is timed once that is done.
        installer.WaitForRetiredPacks();
        std::filesystem::remove("copy.vsk");
      },
      [] { DurableCopy("Data.vsk", "copy.vsk"); });
  std::filesystem::remove("copy.vsk");
}

void Configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string base = std::filesystem::temp_directory_path().string() + "/archive-bench.XXXXXX";
  if (!mkdtemp(base.data())) return 1;
  std::string previous = std::filesystem::current_path().string();
  std::filesystem::current_path(base);

  {
    InFolder folder("install");
    MakeUpdateFiles();
  }
  {
    InFolder folder("organise");
    MakeLargePack();
  }
  Configure(benchmark::RegisterBenchmark("InstallUpdateFiles/2000x256KiB", BM_InstallUpdateFiles));
  Configure(benchmark::RegisterBenchmark("CompactPack/1GiB", BM_CompactPack));
  Configure(benchmark::RegisterBenchmark("OrganisePack/1GiB", BM_OrganisePack));
  benchmark::RunSpecifiedBenchmarks();

  std::filesystem::current_path(previous);
  std::filesystem::remove_all(base);
  benchmark::Shutdown();
  return 0;
}
