// The interface every HTTP downloader implements, and the progress callback
// they report through.
#pragma once

#include <cstdint>

// (total bytes, bytes done so far), on the thread that runs Download.
using DownloadProgressCallback = void (*)(uint64_t total, uint64_t done);

// A window handle as the downloaders see it: an opaque number that the
// platform's window layer understands.
using DownloadNotifyWindow = uintptr_t;

// Implementations are owned by value and never deleted through this
// interface, hence no virtual destructor.
class IDownLoad {
 public:
  // Non-zero when ready.
  virtual int Init() = 0;
  virtual int Uninit() = 0;
  // Result code: 0 is success; see each implementation for the others.
  virtual int Download(const char* url, const char* localPath, uint32_t* size, int reserved, int rangeStart,
                       int rangeEnd, int restart) = 0;
  virtual void SetTimeouts(int /*sendMs*/, int /*receiveMs*/, int /*connectMs*/) {}
  virtual void SetRetry(int /*mode*/, int /*delayMs*/, int /*maxRetries*/) {}
  virtual void SetNotifyWindow(DownloadNotifyWindow /*window*/, unsigned /*message*/, int /*enable*/) {}
  virtual void SetProgressCallback(DownloadProgressCallback /*callback*/) {}

 protected:
  IDownLoad() = default;
  IDownLoad(const IDownLoad&) = default;
  IDownLoad& operator=(const IDownLoad&) = default;
  ~IDownLoad() = default;
};
