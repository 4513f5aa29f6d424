// The download-list step (read the installed and the published client list,
// compare, write "TmpDownloadList.xml") timed next to its floor: TinyXML
// alone loading the same two documents. Run:
//   build/bin/update_benchmarks --benchmark_min_time=2
// StepOverFloor/N gives the ratio directly; otherwise divide DownloadListStep/N
// by TinyXmlParseFloorBytewise/N (the list readers parse byte by byte: the
// stricter floor) or by TinyXmlParseFloor/N (UTF-8, as the declaration says).
#include <benchmark/benchmark.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "launcher/update/download_list_builder.h"
#include "launcher/update/file_list_compare.h"
#include "launcher/update/file_list_reader.h"
#include "launcher/update/file_list_writer.h"
#include "launcher/update/update_log.h"

namespace {

std::string InstalledPath(int n) { return "installed_" + std::to_string(n) + ".xml"; }
std::string PublishedPath(int n) { return "published_" + std::to_string(n) + ".xml"; }

std::string Md5(unsigned seed) {
  char text[33];
  std::snprintf(text, sizeof text, "%08x%08x%08x%08x", seed * 2654435761u, seed ^ 0x5bd1e995u, seed * 40503u,
                ~seed);
  return text;
}

// n entries each side: the published list changes one entry in ten, adds
// one in twenty and drops as many, as a real release does.
void MakeLists(int n) {
  FileEntryMap installed, published;
  for (int i = 0; i < n; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "..\\data\\set%03d\\file%06d.pak", i % 500, i);
    const unsigned size = static_cast<unsigned>(i) * 7919u % 5000000u;
    if (i % 20 != 0) installed[name] = FileEntry{name, Md5(i), size, 1};
    published[name] = FileEntry{name, i % 10 == 0 ? Md5(i + 1) : Md5(i), size, 1};
  }
  for (int i = 0; i < n / 20; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "..\\old\\file%06d.pak", i);
    installed[name] = FileEntry{name, Md5(i), 1000, 1};
  }
  SaveFileList(InstalledPath(n), installed);
  SaveFileList(PublishedPath(n), published);
}

// TinyXML's own load of both lists, in the encoding the declaration names
// (UTF-8), and byte by byte as the list readers parse them.
void ParseBoth(benchmark::State& state, TiXmlEncoding encoding) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TiXmlDocument installed, published;
    bool ok = installed.LoadFile(InstalledPath(n).c_str(), encoding) &&
              published.LoadFile(PublishedPath(n).c_str(), encoding);
    if (!ok) state.SkipWithError("lists not parsed");
    benchmark::DoNotOptimize(ok);
  }
}
void TinyXmlParseFloor(benchmark::State& state) { ParseBoth(state, TIXML_ENCODING_UNKNOWN); }
void TinyXmlParseFloorBytewise(benchmark::State& state) { ParseBoth(state, TIXML_ENCODING_LEGACY); }

bool RunStep(int n) {
  const DownloadListHeader header{"http://update.example/", "Launcher", "2016.5.3 9_7_0"};
  FileEntryMap client;
  bool ok = ReadFileListMap(InstalledPath(n), client);
  const DownloadListOutcome outcome =
      BuildDownloadList(PublishedPath(n), client, header, "TmpDownloadList.xml");
  return ok && outcome.result == DownloadListOutcome::Result::kWritten && outcome.count > 0;
}

void DownloadListStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state)
    if (!RunStep(n)) state.SkipWithError("step failed");
}

// The step and its byte-wise floor taken in turns, so that other load on the
// machine weighs on both alike; "ratio" is the step's CPU time over the
// floor's.
void StepOverFloor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  double floorSeconds = 0, stepSeconds = 0;
  for (auto _ : state) {
    const std::clock_t start = std::clock();
    {
      TiXmlDocument installed, published;
      if (!installed.LoadFile(InstalledPath(n).c_str(), TIXML_ENCODING_LEGACY) ||
          !published.LoadFile(PublishedPath(n).c_str(), TIXML_ENCODING_LEGACY))
        state.SkipWithError("lists not parsed");
    }
    const std::clock_t middle = std::clock();
    if (!RunStep(n)) state.SkipWithError("step failed");
    const std::clock_t end = std::clock();
    floorSeconds += static_cast<double>(middle - start) / CLOCKS_PER_SEC;
    stepSeconds += static_cast<double>(end - middle) / CLOCKS_PER_SEC;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["floor_ms"] = floorSeconds / runs * 1000;
  state.counters["step_ms"] = stepSeconds / runs * 1000;
  state.counters["ratio"] = floorSeconds > 0 ? stepSeconds / floorSeconds : 0;
}

// The two reads on their own, to see where the time above the floor goes.
void ReadInstalledMap(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    FileEntryMap client;
    if (!ReadFileListMap(InstalledPath(n), client)) state.SkipWithError("read failed");
  }
}
void ReadPublishedList(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    FileEntryList published;
    if (!ReadFileList(PublishedPath(n), published)) state.SkipWithError("read failed");
  }
}

// The comparison and the write alone, on lists already read.
void CompareAndWriteOnly(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const DownloadListHeader header{"http://update.example/", "Launcher", "2016.5.3 9_7_0"};
  FileEntryMap client;
  FileEntryList published;
  ReadFileListMap(InstalledPath(n), client);
  ReadFileList(PublishedPath(n), published);
  for (auto _ : state) {
    const FileEntryList files = DownloadEntries(ChangedEntries(published, client));
    if (!WriteDownloadList("TmpDownloadList.xml", header, files)) state.SkipWithError("write failed");
  }
}

BENCHMARK(TinyXmlParseFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(TinyXmlParseFloorBytewise)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(DownloadListStep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(StepOverFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadInstalledMap)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadPublishedList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(CompareAndWriteOnly)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  char pattern[] = "/tmp/update-bench.XXXXXX";
  if (!mkdtemp(pattern) || chdir(pattern) != 0) return 1;
  SetUpdateLogSink([](int, const std::string&) {});
  for (int n : {10000, 100000}) MakeLists(n);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (chdir("/") == 0) std::filesystem::remove_all(pattern);
  return 0;
}
