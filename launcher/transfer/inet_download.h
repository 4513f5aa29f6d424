// The libcurl downloader: fetches one URL on a transfer thread, then writes it
// to the local file in 8192-byte pieces with progress. A body is held in
// memory up to kHeldInMemory; beyond that Download spools it to a file beside
// the target (LOCAL.spool), so a large body costs disk, not memory.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "launcher/transfer/copy_validators.h"
#include "launcher/transfer/download_interface.h"
#include "platform/fs.h"

class CINetDownLoad final : public IDownLoad {
 public:
  // Result codes of Download besides HTTP statuses other than 200.
  static constexpr int kOk = 0;
  static constexpr int kCannotCreateFile = 5;
  static constexpr int kTimedOut = 10;
  static constexpr int kTransferFailed = 0x12C;

  static constexpr uint32_t kTransferTimeoutMs = 120000;  // the library's own limit
  static constexpr uint32_t kWaitMs = 120010;             // how long Download waits for it
  static constexpr size_t kPieceSize = 8192;
  // An HTTP error answer's body up to this size, announced, is read to its end
  // (and dropped) so that the connection serves the next request.
  static constexpr int64_t kErrorBodyBytes = 64 * 1024;
  // The most a body may hold in memory whatever the maximum size says: the
  // largest document a caller reads (the XML loader's limit); launcher files
  // are far smaller.
  static constexpr uint64_t kMaxHeldBytes = 256ull << 20;
  static constexpr size_t kHeldInMemory = 1 << 20;
  static constexpr char kSpoolSuffix[] = ".spool";

  CINetDownLoad() = default;
  CINetDownLoad(const CINetDownLoad&) = delete;
  CINetDownLoad& operator=(const CINetDownLoad&) = delete;
  ~CINetDownLoad();

  int Init() override;
  // The library's one-time set-up (its TLS among it), which Init does on
  // first use; from any thread, and at most once.
  static void PrepareLibrary();
  // Closes the connections kept for the next transfer.
  int Uninit() override;
  // The four trailing arguments are ignored.
  int Download(const char* url, const char* localPath, uint32_t* size, int reserved, int rangeStart,
               int rangeEnd, int restart) override;
  void SetProgressCallback(DownloadProgressCallback callback) override { progress_ = callback; }

  // The HTTP status that ended the last transfer, also a failing one; 0 when
  // no answer came (refused, unresolved, timed out, cut off).
  uint32_t LastAnswer() const { return answer_; }

  // A body of this many bytes or more is not written (the file stays empty).
  // Init resets it to no limit.
  void SetMaxSize(uint32_t bytes) { maxSize_ = bytes; }
  // Shorter limits for tests; the defaults are kTransferTimeoutMs and kWaitMs.
  void SetTimeLimits(uint32_t transferTimeoutMs, uint32_t waitMs) {
    transferTimeoutMs_ = transferTimeoutMs;
    waitMs_ = waitMs;
  }

 private:
  // A group drives many of these on one multi handle of its own, through
  // the same steps Download takes.
  friend class CINetDownLoadGroup;

  void StartUrl(const char* url);
  // The configured easy handle of the next transfer; null (the status stays
  // kTransferFailed) when it cannot be made.
  void* BeginTransfer();
  // Takes the status and the failure from how the transfer ended (`stopped`:
  // cut off by the waiting caller) and frees the handle.
  void EndTransfer(void* easy, int curlResult, bool stopped);
  // The result of a transfer that has ended: its status, or the write-out.
  int Finish(const char* localPath, uint32_t* size);
  void Transfer();
  int TransferAndWait();
  int WriteOut(const std::string& localPath, uint32_t* size);
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  // The HTTP status of an error answer on the easy handle, else 0.
  static long HttpErrorAnswer(void* easy);

  // Request lines a group adds to its next transfer (conditions), and the
  // validators the answer carried.
  std::vector<std::string> requestHeaders_;
  void* headerList_ = nullptr;
  CopyValidators answered_;

  uint64_t written_ = 0;  // bytes written to the file so far
  std::string url_;
  uint32_t maxSize_ = 0xFFFFFFFF;
  std::string body_;
  // The spooled part of the body; only Download names a spool file.
  std::string spoolPath_;
  platform::fs::File spool_;
  uint64_t spooled_ = 0;
  void DropSpool();
  void* easy_ = nullptr;    // the running transfer's easy handle
  bool tooLarge_ = false;   // the body reached maxSize_; the transfer was stopped there
  bool overLimit_ = false;  // the body passed kMaxHeldBytes; the transfer failed
  uint32_t status_ = 200;
  uint32_t answer_ = 0;
  std::string error_;                  // why the last transfer failed
  std::array<char, 256> errorText_{};  // the library's words for it
  DownloadProgressCallback progress_ = nullptr;
  uint32_t transferTimeoutMs_ = kTransferTimeoutMs;
  uint32_t waitMs_ = kWaitMs;

  // Between the caller and the transfer thread.
  std::mutex mutex_;
  std::condition_variable finished_;
  bool done_ = false;
  std::atomic<bool> cancel_{false};
  void* multi_ = nullptr;  // the transfer's multi handle while it runs, to wake it
  // Outlives each transfer so that the next one to the same server reuses
  // its connection; only one transfer thread at a time drives it.
  void* connections_ = nullptr;
};
