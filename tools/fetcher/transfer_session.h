// One download run: every item of the list fetched over a few persistent
// connections at once (libcurl multi), written to its ".part" file as it
// arrives, verified by the verify worker once complete, and moved to its place
// only when its content checks out. A partial file is resumed; a finished
// file from an earlier run is checked and kept. No transfer takes more bytes
// than its list entry allows, nor goes on slower or longer than its pace
// (transfer_bounds.h). A file with a delta (delta_choice.h) is fetched as
// its delta under the same rules and built by the delta worker; any failure
// of the delta falls back to the whole file. Reports go to the reporter in
// the order the launcher expects them.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "tools/fetcher/delta_choice.h"
#include "tools/fetcher/delta_worker.h"
#include "tools/fetcher/fetch_list.h"
#include "tools/fetcher/reporter.h"
#include "tools/fetcher/speed_limit.h"
#include "tools/fetcher/speed_meter.h"
#include "tools/fetcher/transfer_bounds.h"
#include "tools/fetcher/verify_worker.h"

class TransferSession {
 public:
  struct Options {
    uint64_t speedLimitBytes = 0;  // per second over all transfers; 0 unlimited
    size_t maxTransfers = 16;
    uint32_t progressIntervalMs = 200;
    uint64_t wholeVerifyBytes = 16ull << 20;  // memory for checking files whole, over all threads
    TransferPace pace;
  };
  enum class End { kAllFetched, kSomeFailed, kStopped };

  // `deltas`: one choice per item of the list, or empty for none; installed
  // contents are read below `launcherFolder`.
  TransferSession(const FetchList& list, Options options, Reporter& reporter,
                  std::vector<std::optional<DeltaSource>> deltas = {}, std::string launcherFolder = {});
  ~TransferSession();
  TransferSession(const TransferSession&) = delete;
  TransferSession& operator=(const TransferSession&) = delete;

  // Runs on the calling thread until every item is settled or Stop.
  End Run();
  // From any thread.
  void Stop();

 private:
  struct Job;
  static size_t WriteCallback(char* data, size_t size, size_t count, void* job);
  size_t Write(Job& job, const char* data, size_t size);

  void StartReady(uint64_t now);
  void Start(Job& job);
  void StartTransfer(Job& job);
  void OnTransferDone(Job& job, int curlResult);
  void OnVerified(const VerifyWorker::Outcome& outcome);
  void OnApplied(const DeltaWorker::Outcome& outcome);
  void FetchWhole(Job& job, const char* why);
  void Settle(Job& job, bool ok, uint32_t failureReport);
  void Retry(Job& job, uint64_t delayMs);
  bool StatusAcceptable(Job& job);
  bool AnswerFits(Job& job);
  void SetCounted(Job& job, uint64_t bytes);
  void Count(int64_t delta);
  void SendProgress(uint64_t now, bool force);
  void Unpause(uint64_t now);
  void Teardown();
  uint64_t NowMs() const;

  FetchList list_;
  std::vector<std::optional<DeltaSource>> deltas_;
  std::string launcherFolder_;
  Options options_;
  Reporter& reporter_;
  std::atomic<bool> stop_{false};
  CURLM* multi_ = nullptr;
  std::vector<CURL*> idle_;  // easy handles kept for reuse
  std::vector<std::unique_ptr<Job>> jobs_;
  std::vector<size_t> pending_;
  std::set<std::string> busy_;  // lower-cased paths in use
  size_t active_ = 0;           // transferring
  size_t checking_ = 0;         // files left by an earlier run, being checked
  size_t settled_ = 0;
  bool anyFailed_ = false;
  uint64_t nextToken_ = 1;
  SpeedLimit limit_;
  SpeedMeter meter_;
  uint64_t received_ = 0;   // bytes off the network this run
  uint64_t counted_ = 0;    // bytes the launcher has been told are held
  int64_t unreported_ = 0;  // counted but not yet in a progress record
  uint64_t lastProgressMs_ = 0;
  bool anyPaused_ = false;
  std::unique_ptr<VerifyWorker> verify_;
  std::unique_ptr<DeltaWorker> deltaWorker_;
  size_t fromDeltas_ = 0;
  uint64_t deltaBytes_ = 0;  // update-file bytes built from deltas
};
