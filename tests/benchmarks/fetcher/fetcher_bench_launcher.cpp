// Stands in for the launcher window in the downloader benchmark: opens a
// window titled as the download list's "WndName", waits for Fetcher.exe's
// window, orders the download, counts the reports and closes the program on
// FM_DOWNLOAD_DONE as the launcher does. Prints one line:
//   <seconds from order to end> <files verified> <files failed> <bytes counted> <progress records>
// and exits 0 when the download was done, 1 when it failed, 2 on a set-up error.
//
//   fetcher_bench_launcher TITLE [TIMEOUT_SECONDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "launcher/update/fetcher_contract.h"
#include "platform/message_loop.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fetcher_bench_launcher TITLE [TIMEOUT_SECONDS]\n");
    return 2;
  }
  const uint32_t timeoutMs = (argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 300) * 1000u;
  long ok = 0, failed = 0, records = 0;
  long long bytes = 0;
  int end = 0;
  platform::WindowHandle self = platform::CreateWindow(
      "VESK_LAUNCHER_TARN", argv[1],
      [&](platform::WindowHandle, uint32_t m, platform::WParam, platform::LParam l) {
        if (m == platform::WM_COPYDATA) {
          const auto* copy = reinterpret_cast<const platform::CopyDataStruct*>(l);
          fetcher::ProgressRecord r;
          if (copy->dwData == FM_MD5_OK) ++ok;
          if (copy->dwData == FM_MD5_FAILED || copy->dwData == FM_FILE_FAILED) ++failed;
          if (copy->dwData == FM_FILE_PROGRESS &&
              fetcher::DecodeProgressRecord(copy->lpData, copy->cbData, r)) {
            bytes += r.bytesReceived;
            ++records;
          }
          if (copy->dwData == FM_BYTES && fetcher::DecodeProgressRecord(copy->lpData, copy->cbData, r))
            bytes += r.bytesDownloaded;
        } else if (m == FM_DOWNLOAD_DONE || m == FM_DOWNLOAD_FAILED) {
          end = static_cast<int>(m);
          if (m == FM_DOWNLOAD_DONE) {
            const platform::WindowHandle f = platform::FindWindow(nullptr, fetcher::kWindowTitle);
            if (f) platform::SendMessage(f, platform::WM_CLOSE, 0, 0);
          }
        }
        return 1;
      });
  if (!self) return 2;
  platform::WindowHandle fetcherWindow = 0;
  if (!platform::PumpMessagesUntil(
          [&] { return (fetcherWindow = platform::FindWindow(nullptr, fetcher::kWindowTitle)) != 0; },
          10000)) {
    std::fprintf(stderr, "no Fetcher.exe window\n");
    return 2;
  }
  const auto begin = std::chrono::steady_clock::now();
  platform::SendMessage(fetcherWindow, FM_START_DOWNLOAD, 0, 0);
  if (!platform::PumpMessagesUntil([&] { return end != 0; }, timeoutMs)) {
    std::fprintf(stderr, "no end of download within the time-out\n");
    return 2;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::printf("%.3f %ld %ld %lld %ld\n", seconds, ok, failed, bytes, records);
  platform::DestroyWindow(self);
  return end == FM_DOWNLOAD_DONE ? 0 : 1;
}
