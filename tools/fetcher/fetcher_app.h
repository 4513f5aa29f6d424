// The downloader program's window and its answers to the launcher: a
// download run on a thread of its own per FM_START_DOWNLOAD, FM_STOP
// answered with FM_CLOSE_LAUNCHER once the run has stopped, WM_CLOSE ending
// the program. The window stays responsive throughout.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/window.h"
#include "tools/fetcher/reporter.h"

class TransferSession;

class FetcherApp {
 public:
  FetcherApp() = default;
  ~FetcherApp();
  FetcherApp(const FetcherApp&) = delete;
  FetcherApp& operator=(const FetcherApp&) = delete;

  bool Create();
  // Runs until the program is told to end; returns its exit code.
  int Run();

 private:
  platform::LResult Proc(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  void StartDownload();
  void StopDownload();
  void Download();
  void QuitWhenReported();
  platform::WindowHandle LauncherWindow(const std::string& title) const;
  platform::WindowHandle FindLauncher() const;

  platform::WindowHandle window_ = 0;
  std::unique_ptr<Reporter> reporter_;
  std::thread thread_;
  std::atomic<bool> downloading_{false};
  std::atomic<platform::WindowHandle> launcher_{0};
  std::mutex sessionMutex_;
  TransferSession* session_ = nullptr;  // the running session, under sessionMutex_
  bool stopRequested_ = false;          // under sessionMutex_
};
