// What a message to another process costs: the downloader reports each
// file's progress as a copy-data record, and the launcher answers the
// platform with records of about 1.3 KB.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "platform/message_loop.h"
#include "platform/process.h"
#include "platform/window.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace {

// Starts fake_client with XDG_RUNTIME_DIR set to a fresh temporary folder, then waits for its
// window; on destruction it closes that window and waits for the process to end. Each benchmark
// builds its own Peer before its loop, so starting and stopping the client are never timed.
class Peer {
 public:
  Peer() {
    // This runs before Start. runtime_ is declared first, so its folder already exists when its
    // path is read here.
    setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    client_.Start(testing_support::BinDir() + "/fake_client", {});
    // The predicate stores FindWindow's result and returns it, so pumping stops at the first
    // nonzero handle. If 10000 ms pass first, window_ stays 0, and the result is not checked.
    platform::PumpMessagesUntil([&] { return (window_ = platform::FindWindow("VESKCLIENTWND", nullptr)); },
                                10000);
  }
  ~Peer() {
    platform::PostMessage(window_, platform::WM_CLOSE, 0, 0);
    // Waits at most 10000 ms for the client to exit after WM_CLOSE.
    client_.WaitForExit(10000, nullptr);
  }
  platform::WindowHandle window() const { return window_; }

 private:
  testing_support::TempDir runtime_;
  platform::Process client_;
  platform::WindowHandle window_ = 0;
};

void BM_SendMessageToAnotherProcess(benchmark::State& state) {
  Peer peer;
  for (auto _ : state)
    benchmark::DoNotOptimize(platform::SendMessage(peer.window(), platform::WM_USER, 1, 2));
}
BENCHMARK(BM_SendMessageToAnotherProcess);

void BM_SendCopyDataToAnotherProcess(benchmark::State& state) {
  Peer peer;
  // The record is range(0) bytes long, and the CopyDataStruct points into it, so it must live
  // until the loop ends.
  std::string record(static_cast<size_t>(state.range(0)), 'x');
  platform::CopyDataStruct copy{10025, static_cast<uint32_t>(record.size()), record.data()};
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::SendMessage(peer.window(), platform::WM_COPYDATA, 0,
                                                   reinterpret_cast<platform::LParam>(&copy)));
  }
  // Counts the record size per send: for example, 1000 iterations at 1312 bytes give 1,312,000
  // bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
// Runs a 276-byte record, a 1312-byte record and a 64 KiB (65536-byte) record.
BENCHMARK(BM_SendCopyDataToAnotherProcess)->Arg(276)->Arg(1312)->Arg(64 << 10);

void BM_PostMessageToAnotherProcess(benchmark::State& state) {
  Peer peer;
  for (auto _ : state)
    benchmark::DoNotOptimize(platform::PostMessage(peer.window(), platform::WM_USER, 1, 2));
}
BENCHMARK(BM_PostMessageToAnotherProcess);

}  // namespace
