// Reports to the launcher window, in the order they are made, from a thread
// of their own: the transfers never wait for the launcher to handle one.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "launcher/update/fetcher_contract.h"
#include "platform/window.h"

class Reporter {
 public:
  // `self` travels as the wParam of WM_COPYDATA.
  explicit Reporter(platform::WindowHandle self);
  ~Reporter();
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;

  // Where reports go; 0 drops them.
  void SetTarget(platform::WindowHandle launcher);
  platform::WindowHandle Target();

  void Message(uint32_t message);
  void FileName(uint32_t kind, const std::string& name);
  void Progress(uint32_t kind, const fetcher::ProgressRecord& record);

  // Forgets what is queued and not yet sent.
  void DropPending();
  // Nothing queued and nothing being sent.
  bool Idle();
  // Sends what is queued, then ends the thread.
  void Close();

 private:
  struct Report {
    bool copy = false;
    uint32_t id = 0;  // message, or copy-data kind
    std::string bytes;
  };
  void Queue(Report report);
  void Run();

  platform::WindowHandle self_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Report> queue_;
  platform::WindowHandle target_ = 0;
  bool sending_ = false;
  bool closing_ = false;
  std::thread thread_;
};
