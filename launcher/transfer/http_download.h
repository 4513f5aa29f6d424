// The launcher's own HTTP/1.1 client: one url into one local file through
// "<file>.temp", resuming an interrupted temporary file with a Range request,
// skipping files already up to date, following redirects, and stamping the
// finished file with the server's Last-Modified time. Runs on the caller's
// thread; Stop may be called from another one.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "launcher/transfer/buffered_reader.h"
#include "launcher/transfer/download_interface.h"
#include "launcher/transfer/http_url.h"
#include "platform/fs.h"
#include "platform/socket.h"

// Receives one line for every failed download (none until set); the engine
// connects it to the launcher log.
using HttpLogSink = void (*)(const char* line);
void SetHttpLogSink(HttpLogSink sink);

class CHttpDownload : public IDownLoad {
 public:
  // Download results.
  enum { kDownloaded = 0, kUpToDate = 1, kStopped = 2, kFailed = 3 };
  // What SendRequest found.
  enum { kRequestReady = 0, kRequestRetry = 1, kRequestStopped = 2, kRequestFailed = 3 };
  enum ProxyType { kNoProxy = 0, kHttpProxy = 1, kSocks4 = 3, kSocks4a = 4, kSocks5 = 5 };
  static constexpr int kMaxRedirects = 10;
  // Breaks of the body that bring no new bytes are resumed at once this many
  // times in a row; after that each counts as a failed attempt (retry mode
  // and delay), so a server that always cuts at the same place is not asked
  // for ever. A break that brings new bytes is always resumed at once.
  static constexpr int kImmediateResumes = 2;
  // The body is received and written in blocks of this size; head lines go
  // through the reader's 10240-byte ring.
  static constexpr size_t kBlockSize = 64 * 1024;

  CHttpDownload();
  virtual ~CHttpDownload();
  CHttpDownload(const CHttpDownload&) = delete;
  CHttpDownload& operator=(const CHttpDownload&) = delete;

  int Init() override { return 1; }
  int Uninit() override { return 1; }
  int Download(const char* url, const char* localPath, uint32_t* size, int reserved, int rangeStart,
               int rangeEnd, int restart) override;
  void SetTimeouts(int sendMs, int receiveMs, int connectMs) override;
  void SetRetry(int mode, int delayMs, int maxRetries) override;
  void SetNotifyWindow(DownloadNotifyWindow window, unsigned message, int enable) override;
  void SetProgressCallback(DownloadProgressCallback callback) override { progress_ = callback; }
  virtual void Stop() { stop_ = 1; }

  void SetUserAgent(const char* agent);
  void SetReferer(const char* referer) { referer_ = referer ? referer : ""; }
  void SetAuthorization(const char* user, const char* password, int enable);
  void SetProxy(const char* host, uint16_t port, int enable, int proxyAuthorization, const char* user,
                const char* password, int type);
  // The most bytes the finished file may have; a response whose length
  // passes it fails at once, before anything is written. No limit until set.
  void SetMaxSize(uint64_t bytes) { maxSize_ = bytes; }

  // Why the last Download failed, for the caller's log line.
  const std::string& LastErrorText() const { return lastError_; }
  // How many requests the last Download made (redirects, retries, resumes).
  int RequestCount() const { return requests_; }

 protected:
  bool OpenConnection();
  void CloseConnection();
  int SendRequest(const char* method, int rangeStart, int rangeEnd);
  int ParseResponseHeader();

 private:
  int Run(const char* url, const char* localPath, uint32_t* size, int reserved, int rangeStart, int rangeEnd,
          int restart);
  int ConnectThroughProxy();
  bool ReadHeader();
  int Fail(const std::string& why);
  int ReceiveBody(platform::fs::File& temp, uint32_t* size);
  void Report(int type);
  bool IsUpToDate() const;
  std::string FileNameOfObject() const;

  std::string url_;
  std::string localPath_;
  std::string tempPath_;
  std::atomic<int> stop_{0};
  int restart_ = 0;
  uint64_t totalSize_ = 0;
  uint64_t bytesDone_ = 0;
  uint64_t bodyLength_ = 0;
  uint64_t bytesReceived_ = 0;
  std::string header_;
  int status_ = 0;
  int64_t rangeFirst_ = -1;  // where a 206 answer's part starts; -1 when not told
  int64_t lastModified_ = 0;
  std::string referer_;
  std::string userAgent_;
  unsigned connectTimeoutMs_ = 10000;
  unsigned receiveTimeoutMs_ = 10000;
  unsigned sendTimeoutMs_ = 10000;
  int retryMode_ = 0;
  int retryCount_ = 0;
  int retryDelayMs_ = 0;
  int retryMax_ = 0;
  int interrupted_ = 0;
  bool notify_ = false;
  DownloadNotifyWindow notifyWindow_ = 0;
  unsigned notifyMessage_ = 0;
  bool authorization_ = false;
  std::string user_, password_;
  bool proxy_ = false;
  std::string proxyHost_;
  uint16_t proxyPort_ = 0;
  int proxyType_ = kNoProxy;
  bool proxyAuthorization_ = false;
  std::string proxyUser_, proxyPassword_;
  HttpUrl target_;
  std::string fileName_;
  platform::net::TcpSocket socket_;
  std::unique_ptr<CBufferedReader> reader_;
  DownloadProgressCallback progress_ = nullptr;
  uint64_t maxSize_ = UINT64_MAX;

  bool rangeSent_ = false;
  int redirects_ = 0;
  int requests_ = 0;
  std::string lastError_;
};
