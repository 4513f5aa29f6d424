// The launcher's own FTP client: one file per call, passive mode, binary
// type. The control connection stays open between downloads from the same
// host. Failures end in a result code; the last error text tells why.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "common/tstring.h"
#include "launcher/transfer/download_interface.h"
#include "launcher/transfer/ftp_reply.h"
#include "platform/socket.h"

namespace FTP {

// Process-wide receivers of the client's information and error texts; both
// drop the texts until set.
using TextSink = void (*)(const char* text);
void SetInfoSink(TextSink sink);
void SetErrorSink(TextSink sink);

class CFtpDownLoad {
 public:
  enum Result {
    kOk = 0,
    kConnectFailed = 1,
    kLoginRefused = 2,
    kNoReply = 3,
    kNoHost = 4,
    kBadRemotePath = 6,
    kLocalFileProblem = 7,
    kBadReply = 9,
    kConnectionBroken = 10,
    kLengthMismatch = 11,
    kStopped = 12,
    kNoAttemptLeft = 13,
    kTooLarge = 14,
    kTooSlow = 15,
  };
  static constexpr size_t kReceiveBlock = 102400;
  static constexpr unsigned kDefaultTimeoutMs = 30000;

  CFtpDownLoad();
  virtual ~CFtpDownLoad();
  CFtpDownLoad(const CFtpDownLoad&) = delete;
  CFtpDownLoad& operator=(const CFtpDownLoad&) = delete;

  int SetServer(const char* host, int port, const char* user, const char* password);
  void SetLogin(const char* user, const char* password, const char* port);
  void SetProgressCallback(DownloadProgressCallback callback) { progress_ = callback; }
  void Stop() { stop_ = 1; }
  // count -1: unlimited attempts.
  void SetRetry(int count, int delayMs) {
    retryCount_ = count;
    retryDelayMs_ = delayMs;
  }
  // Bounds every connect, send and receive.
  void SetTimeout(unsigned milliseconds) { timeoutMs_ = milliseconds; }
  // A file larger than maxBytes is refused before its data is read, whatever
  // the server announces; a transfer that has not ended after
  // transferTimeoutMs (0: no limit) fails, however steadily bytes trickle in.
  void SetLimits(uint64_t maxBytes, uint32_t transferTimeoutMs) {
    maxBytes_ = maxBytes;
    transferTimeoutMs_ = transferTimeoutMs;
  }

  int Login();
  // The file goes to localPath + ".temp" first; a temporary file left by an
  // earlier attempt is resumed with REST. On 0, *length receives the length
  // of the finished file.
  int Download(const char* source, const char* localPath, uint32_t* length, int reserved);
  void QuitAndClose();

  const _tstringA& GetLastError() const { return lastError_; }

 private:
  bool ConnectSocket(platform::net::TcpSocket& socket, const std::string& host, int port);
  bool SendCommand(const std::string& command);
  bool ReceiveReply();
  bool ReadReplyLine();
  // Reads reply lines until one has `code`; false when they run out.
  bool ReadUntil(int code);
  void DownloadOnce(const char* source, const char* localPath, uint32_t* length);
  void Info(const std::string& text);
  void Error(const std::string& text);

  platform::net::TcpSocket control_;
  platform::net::TcpSocket data_;
  _tstringA host_;
  _tstringA user_;
  _tstringA password_;
  uint16_t port_ = 0;
  int code_ = 0;
  CReplyBuffer reply_;
  _tstringA line_;
  _tstringA lastError_;
  DownloadProgressCallback progress_ = nullptr;
  std::atomic<char> stop_{0};
  int retryCount_ = 0;
  int retryDelayMs_ = 5000;
  unsigned timeoutMs_ = kDefaultTimeoutMs;
  uint64_t maxBytes_ = UINT64_MAX;
  uint32_t transferTimeoutMs_ = 0;
  std::vector<char> block_;
};

}  // namespace FTP
