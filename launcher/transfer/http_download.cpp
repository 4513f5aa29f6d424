#include "launcher/transfer/http_download.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "common/gbk_bytes.h"
#include "common/tstring.h"
#include "launcher/transfer/http_notify.h"
#include "launcher/transfer/http_request.h"
#include "launcher/transfer/http_response.h"
#include "launcher/transfer/socks.h"
#include "launcher/transfer/url_for_log.h"
#include "platform/clock.h"

namespace {

const char kDefaultUserAgent[] = "HttpDownload/2.0";
// A head larger than this is not an HTTP server talking.
const size_t kMaxHeaderBytes = 65536;
const size_t kMaxHeaderLine = 1023;

std::string LowerUrl(const char* url) {
  std::string text = url ? url : "";
  // A character's second byte may look like a capital or a backslash.
  for (size_t i = 0; i < text.size(); i += GbkCharLength(text, i)) {
    char& c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '\\') c = '/';
  }
  return TrimText(text);
}

}  // namespace

CHttpDownload::CHttpDownload() : userAgent_(kDefaultUserAgent) {}

CHttpDownload::~CHttpDownload() { CloseConnection(); }

void CHttpDownload::SetTimeouts(int sendMs, int receiveMs, int connectMs) {
  if (sendMs > 0) sendTimeoutMs_ = static_cast<unsigned>(sendMs);
  if (receiveMs > 0) receiveTimeoutMs_ = static_cast<unsigned>(receiveMs);
  if (connectMs > 0) connectTimeoutMs_ = static_cast<unsigned>(connectMs);
}

void CHttpDownload::SetRetry(int mode, int delayMs, int maxRetries) {
  retryMode_ = mode;
  retryDelayMs_ = delayMs;
  retryMax_ = (mode == 1 && maxRetries == 0) ? 10 : maxRetries;
}

void CHttpDownload::SetNotifyWindow(DownloadNotifyWindow window, unsigned message, int enable) {
  const HttpNotifyHooks& hooks = GetHttpNotifyHooks();
  if (enable && window != 0 && hooks.isWindow && hooks.isWindow(window)) {
    notifyWindow_ = window;
    notifyMessage_ = message;
    notify_ = true;
  } else {
    notifyWindow_ = 0;
    notifyMessage_ = 0;
    notify_ = false;
  }
}

void CHttpDownload::SetUserAgent(const char* agent) {
  userAgent_ = agent && *agent ? agent : kDefaultUserAgent;
}

void CHttpDownload::SetAuthorization(const char* user, const char* password, int enable) {
  authorization_ = enable != 0;
  user_ = user ? user : "";
  password_ = password ? password : "";
}

void CHttpDownload::SetProxy(const char* host, uint16_t port, int enable, int proxyAuthorization,
                             const char* user, const char* password, int type) {
  if (!enable || !host) {
    proxy_ = false;
    proxyHost_.clear();
    proxyPort_ = 0;
    proxyType_ = kNoProxy;
    proxyAuthorization_ = false;
    proxyUser_.clear();
    proxyPassword_.clear();
    return;
  }
  proxy_ = true;
  proxyHost_ = host;
  proxyPort_ = port;
  proxyType_ = type;
  proxyAuthorization_ = proxyAuthorization != 0;
  proxyUser_ = proxyAuthorization_ && user ? user : "";
  proxyPassword_ = proxyAuthorization_ && password ? password : "";
}

int CHttpDownload::Fail(const std::string& why) {
  lastError_ = why;
  return kFailed;
}

bool CHttpDownload::OpenConnection() {
  CloseConnection();
  reader_ = std::make_unique<CBufferedReader>(socket_, receiveTimeoutMs_);
  return true;
}

void CHttpDownload::CloseConnection() {
  reader_.reset();
  socket_.Close();
}

int CHttpDownload::ConnectThroughProxy() {
  int type = proxy_ ? proxyType_ : kNoProxy;
  if (type != kNoProxy && type != kHttpProxy && type != kSocks4 && type != kSocks4a && type != kSocks5) {
    lastError_ = "unknown proxy type " + std::to_string(type);
    return kRequestFailed;
  }
  const std::string& host = type == kNoProxy ? target_.host : proxyHost_;
  uint16_t port = type == kNoProxy ? target_.port : proxyPort_;
  platform::net::Ipv4 address = 0;
  if (!platform::net::ResolveIpv4(host, address)) {
    lastError_ = "cannot resolve " + host;
    return kRequestRetry;
  }
  if (!socket_.Connect(address, port, connectTimeoutMs_)) {
    lastError_ = "cannot connect to " + host + ":" + std::to_string(port) + ": " + socket_.LastErrorText();
    return kRequestRetry;
  }
  if (type == kNoProxy || type == kHttpProxy) return kRequestReady;

  SocksRequest socks;
  socks.version = type == kSocks4    ? SocksVersion::kSocks4
                  : type == kSocks4a ? SocksVersion::kSocks4a
                                     : SocksVersion::kSocks5;
  socks.host = target_.host;
  socks.port = target_.port;
  socks.authorization = proxyAuthorization_;
  socks.user = proxyUser_;
  socks.password = proxyPassword_;
  switch (SocksHandshake(socket_, socks, receiveTimeoutMs_)) {
    case SocksResult::kOk:
      return kRequestReady;
    case SocksResult::kRefused:
      lastError_ = "the SOCKS proxy asks for a method this client does not use";
      return kRequestFailed;
    default:
      lastError_ = "the SOCKS proxy refused the tunnel to " + target_.host;
      return kRequestRetry;
  }
}

bool CHttpDownload::ReadHeader() {
  header_.clear();
  std::string line;
  bool complete = false;
  bool continuing = false;  // the previous read stopped at the length limit
  for (;;) {
    if (!reader_->ReadLine(line, kMaxHeaderLine, complete)) {
      lastError_ = "the response head broke off: " + socket_.LastErrorText();
      return false;
    }
    if (complete && line.empty() && !continuing) return true;
    header_ += line;
    if (complete) header_ += "\r\n";
    continuing = !complete;
    if (header_.size() > kMaxHeaderBytes) {
      lastError_ = "the response head is too large";
      return false;
    }
  }
}

int CHttpDownload::ParseResponseHeader() {
  HttpResponseHead head = ParseResponseHead(header_);
  status_ = head.status;
  bodyLength_ = head.bodyLength;
  rangeFirst_ = head.rangeFirst;
  lastModified_ = head.lastModified;
  switch (head.result) {
    case HttpResponseHead::kReady:
      return 0;
    case HttpResponseHead::kRetry:
      lastError_ = "the server answered " + std::to_string(head.status);
      return 1;
    case HttpResponseHead::kRedirect: {
      referer_ = url_;
      std::string next;
      HttpUrl parsed;
      if (!ResolveRedirect(url_, head.location, next, parsed)) {
        lastError_ = "unusable redirect to " + head.location;
        return 3;
      }
      url_ = next;
      target_ = parsed;
      return 2;
    }
    default:
      lastError_ =
          head.status ? "the server answered " + std::to_string(head.status) : "malformed response head";
      return 3;
  }
}

int CHttpDownload::SendRequest(const char* method, int rangeStart, int rangeEnd) {
  for (;;) {
    ++requests_;
    bytesDone_ = 0;
    bodyLength_ = 0;
    header_.clear();
    if (!OpenConnection()) return kRequestFailed;
    if (stop_) return kRequestStopped;
    int connected = ConnectThroughProxy();
    if (connected != kRequestReady) return connected;
    if (stop_) return kRequestStopped;

    HttpRequestParts parts;
    parts.method = method;
    bool viaHttpProxy = proxy_ && proxyType_ == kHttpProxy;
    parts.target = viaHttpProxy
                       ? "http://" + target_.host +
                             (target_.port != 80 ? ":" + std::to_string(target_.port) : "") + target_.object
                       : target_.object;
    parts.host = target_.host;
    parts.userAgent = userAgent_;
    parts.referer = referer_;
    parts.authorization = authorization_;
    parts.user = user_;
    parts.password = password_;
    parts.proxyAuthorization = viaHttpProxy && proxyAuthorization_;
    parts.proxyUser = proxyUser_;
    parts.proxyPassword = proxyPassword_;
    parts.rangeStart = rangeStart;
    parts.rangeEnd = rangeEnd;
    if (rangeStart <= 0 && !restart_) {
      int64_t held = platform::fs::FileSize(tempPath_);
      if (held > 0) bytesDone_ = static_cast<uint64_t>(held);
      parts.resumeFrom = bytesDone_;
    }
    rangeSent_ = RequestHasRange(parts);
    std::string request = BuildHttpRequest(parts);
    if (!socket_.SendAll(request.data(), request.size(), sendTimeoutMs_)) {
      if (socket_.LastError() == platform::net::SocketError::kTimedOut) continue;
      lastError_ = "sending the request failed: " + socket_.LastErrorText();
      return kRequestRetry;
    }
    if (stop_) return kRequestStopped;
    if (!ReadHeader()) return kRequestRetry;

    int parsed = ParseResponseHeader();
    if (parsed == 1) return kRequestRetry;
    if (parsed == 2) {
      if (++redirects_ > kMaxRedirects) {
        lastError_ = "more than " + std::to_string(kMaxRedirects) + " redirects";
        return kRequestFailed;
      }
      continue;
    }
    if (parsed != 0) {
      // Held bytes beyond the file's end (a stale temporary file of a
      // longer file) would fail every later attempt: drop them, ask again.
      if (status_ == 416 && parts.resumeFrom > 0 && platform::fs::DeleteFile(tempPath_)) continue;
      return kRequestFailed;
    }

    if (!rangeSent_) {
      totalSize_ = bodyLength_;
    } else if (status_ == 206) {
      // A part that says it does not start where asked would be written in
      // the wrong place: the held bytes are dropped and the whole file asked
      // for. A part that does not say is taken as asked.
      const int64_t asked = rangeStart > 0 ? rangeStart : static_cast<int64_t>(parts.resumeFrom);
      if (rangeFirst_ >= 0 && rangeFirst_ != asked) {
        lastError_ = "the server sent bytes from " + std::to_string(rangeFirst_) + " for a range from " +
                     std::to_string(asked);
        if (rangeStart <= 0 && platform::fs::DeleteFile(tempPath_)) continue;
        return kRequestFailed;
      }
      totalSize_ = bytesDone_ + bodyLength_;
    } else {
      bytesDone_ = 0;
      totalSize_ = bodyLength_;
    }
    if (totalSize_ > maxSize_) {
      lastError_ = "the file has " + std::to_string(totalSize_) + " bytes, more than the " +
                   std::to_string(maxSize_) + " allowed";
      return kRequestFailed;
    }
    return kRequestReady;
  }
}

bool CHttpDownload::IsUpToDate() const {
  int64_t modified = 0;
  if (!platform::fs::IsFile(localPath_) || !platform::fs::GetModifiedTime(localPath_, modified)) return false;
  int64_t difference = modified - lastModified_;
  return difference >= -2 && difference <= 2 &&
         static_cast<uint64_t>(platform::fs::FileSize(localPath_)) == totalSize_;
}

std::string CHttpDownload::FileNameOfObject() const {
  const std::string& object = target_.object;
  size_t cut = object.rfind('/');
  if (cut == std::string::npos) cut = object.rfind('\\');
  if (cut == std::string::npos || object.size() < 2) return object;
  return object.substr(cut + 1);
}

void CHttpDownload::Report(int type) {
  const HttpNotifyHooks& hooks = GetHttpNotifyHooks();
  if (notify_ && hooks.send) {
    HttpNotifyRecord record;
    record.type = type;
    record.total = static_cast<uint32_t>(totalSize_);
    record.done = static_cast<uint32_t>(bytesDone_);
    record.fileName = fileName_;
    hooks.send(notifyWindow_, notifyMessage_, 2, record);
  } else if (progress_) {
    progress_(totalSize_, bytesDone_);
  }
}

// kDownloaded or kStopped, or -1 when the body broke off or could not be
// written (the caller decides how to go on), kFailed when the finished file
// cannot be put in place.
int CHttpDownload::ReceiveBody(platform::fs::File& temp, uint32_t* size) {
  std::vector<char> block(kBlockSize);
  bytesReceived_ = 0;
  for (;;) {
    if (stop_) {
      temp.Close();
      return kStopped;
    }
    size_t want = static_cast<size_t>(std::min<uint64_t>(block.size(), bodyLength_ - bytesReceived_));
    size_t n = reader_->Read(block.data(), want);
    if (n == 0) {
      temp.Close();
      ++interrupted_;
      lastError_ =
          "the body broke off after " + std::to_string(bytesReceived_) + " bytes: " + socket_.LastErrorText();
      return -1;
    }
    if (!temp.Write(block.data(), n)) {
      temp.Close();
      lastError_ = "writing " + tempPath_ + " failed";
      return -1;
    }
    bytesReceived_ += n;
    bytesDone_ += n;
    Report(3);
    if (bytesReceived_ >= bodyLength_) break;
  }
  bool closed = temp.Close();
  CloseConnection();
  if (!closed) return Fail("writing " + tempPath_ + " failed");
  if (platform::fs::IsFile(localPath_)) platform::fs::SetNormal(localPath_);
  if (!platform::fs::MoveFile(tempPath_, localPath_))
    return Fail("cannot put " + tempPath_ + " in place of " + localPath_);
  platform::fs::SetNormal(localPath_);
  if (lastModified_ != 0) platform::fs::SetModifiedTime(localPath_, lastModified_);
  if (size) *size = static_cast<uint32_t>(bodyLength_);
  return kDownloaded;
}

namespace {
HttpLogSink g_logSink = nullptr;
}  // namespace

void SetHttpLogSink(HttpLogSink sink) { g_logSink = sink; }

int CHttpDownload::Download(const char* url, const char* localPath, uint32_t* size, int reserved,
                            int rangeStart, int rangeEnd, int restart) {
  int result = Run(url, localPath, size, reserved, rangeStart, rangeEnd, restart);
  if (result == kFailed && g_logSink) {
    std::string line = "HttpDownload " + UrlForLog(url_) + " -> " + localPath_ + " failed: " + lastError_;
    g_logSink(line.c_str());
  }
  return result;
}

int CHttpDownload::Run(const char* url, const char* localPath, uint32_t* size, int /*reserved*/,
                       int rangeStart, int rangeEnd, int restart) {
  stop_ = 0;
  restart_ = restart;
  retryCount_ = 0;
  redirects_ = 0;
  requests_ = 0;
  lastError_.clear();

  url_ = LowerUrl(url);
  localPath_ = TrimText(localPath ? localPath : "");
  if (url_.empty()) return Fail("empty url");
  if (!ParseHttpUrl(url_, target_)) {
    url_ = "http://" + url_;
    if (!ParseHttpUrl(url_, target_)) return Fail("not an http url: " + url_);
  }
  target_.object = _tstringA(target_.object).ToUtf8();
  if (localPath_.empty()) return Fail("empty local path");
  tempPath_ = localPath_ + ".temp";
  totalSize_ = bytesDone_ = bodyLength_ = bytesReceived_ = 0;
  bool firstPass = true;
  uint64_t reached = 0;  // the most bytes the temporary file has held
  int idleBreaks = 0;    // breaks in a row that brought no new bytes

  // Decides what a failed attempt leads to: -1 to try again, else the result.
  auto retryOrGiveUp = [this]() -> int {
    if (stop_) return kStopped;
    if (retryMode_ == 1) {
      if (retryCount_ > retryMax_) return kFailed;
      ++retryCount_;
    } else if (retryMode_ != 2) {
      return kFailed;
    }
    for (int slept = 0; slept < retryDelayMs_ && !stop_; slept += 100)
      platform::SleepMs(static_cast<uint32_t>(std::min(100, retryDelayMs_ - slept)));
    return stop_ ? kStopped : -1;
  };

  for (;;) {
    int r = SendRequest("GET", rangeStart, rangeEnd);
    if (r == kRequestStopped) return kStopped;
    if (r != kRequestReady && r != kRequestRetry) return kFailed;
    if (r == kRequestRetry) {
      int next = retryOrGiveUp();
      if (next >= 0) return next;
      continue;
    }
    if (bodyLength_ == 0) return Fail("the server sent no body length");
    if (!restart_ && IsUpToDate()) {
      CloseConnection();
      if (size) *size = static_cast<uint32_t>(totalSize_);
      return kUpToDate;
    }
    reached = std::max(reached, bytesDone_);
    platform::fs::File temp;
    if (!temp.Open(tempPath_, platform::fs::File::Mode::Create)) return Fail("cannot open " + tempPath_);
    // Writing starts where the held bytes end: after them for a resumed
    // answer, at the start (dropping stale bytes) for a whole one or for an
    // explicit range start, whose part fills a fresh temporary file.
    if (!temp.Truncate(static_cast<int64_t>(bytesDone_)) || !temp.Seek(static_cast<int64_t>(bytesDone_)))
      return Fail("cannot position " + tempPath_);
    fileName_ = FileNameOfObject();
    if (firstPass && notify_) {
      Report(2);
      Report(1);
      Report(3);
      firstPass = false;
    } else if (progress_) {
      progress_(totalSize_, bytesDone_);
    }
    int body = ReceiveBody(temp, size);
    if (body != -1) return body;
    if (bytesDone_ > reached) {
      reached = bytesDone_;
      idleBreaks = 0;
      continue;
    }
    if (++idleBreaks <= kImmediateResumes) continue;
    int next = retryOrGiveUp();
    if (next >= 0) return next;
  }
}
