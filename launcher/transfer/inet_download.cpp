#include "launcher/transfer/inet_download.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "common/gbk_bytes.h"
#include "common/launcher_log.h"
#include "common/xml_file.h"
#include "launcher/transfer/request_url.h"
#include "launcher/transfer/url_for_log.h"
#include "platform/fs.h"

static_assert(CINetDownLoad::kMaxHeldBytes == kMaxXmlFileBytes,
              "what a download holds is what a reader takes");

namespace {

std::once_flag g_curlGlobalInit;

}  // namespace

void CINetDownLoad::PrepareLibrary() {
  std::call_once(g_curlGlobalInit, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

int CINetDownLoad::Init() {
  maxSize_ = 0xFFFFFFFF;
  PrepareLibrary();
  return 1;
}

CINetDownLoad::~CINetDownLoad() {
  if (connections_) curl_multi_cleanup(static_cast<CURLM*>(connections_));
}

int CINetDownLoad::Uninit() {
  if (connections_) curl_multi_cleanup(static_cast<CURLM*>(connections_));
  connections_ = nullptr;
  curl_global_cleanup();
  return 1;
}

int CINetDownLoad::Download(const char* url, const char* localPath, uint32_t* size, int, int, int, int) {
  StartUrl(url);
  spoolPath_ = localPath && *localPath ? std::string(localPath) + kSpoolSuffix : std::string();
  std::replace(spoolPath_.begin(), spoolPath_.end(), '/', '\\');
  int waited = TransferAndWait();
  const int result = waited != kOk ? waited : Finish(localPath, size);
  DropSpool();
  spoolPath_.clear();
  return result;
}

void CINetDownLoad::DropSpool() {
  if (spool_.IsOpen()) spool_.Close();
  if (!spoolPath_.empty()) platform::fs::DeleteFile(spoolPath_);
  spooled_ = 0;
}

void CINetDownLoad::StartUrl(const char* url) {
  written_ = 0;
  url_ = url ? url : "";
  GbkBackslashesToSlashes(url_);
}

int CINetDownLoad::Finish(const char* localPath, uint32_t* size) {
  if (status_ != 200) return static_cast<int>(status_);
  return WriteOut(localPath ? localPath : "", size);
}

int CINetDownLoad::TransferAndWait() {
  done_ = false;
  cancel_ = false;
  std::thread transfer;
  try {
    transfer = std::thread([this] {
      Transfer();
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
      finished_.notify_all();
    });
  } catch (const std::system_error& e) {
    LauncherLog("CINetDownLoad: no transfer thread for %s: %s", UrlForLog(url_).c_str(), e.what());
    return kTransferFailed;
  }
  bool finished;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    finished = finished_.wait_for(lock, std::chrono::milliseconds(waitMs_), [this] { return done_; });
    if (!finished) {
      // The transfer stops at its next turn; the wake-up makes that turn now.
      cancel_ = true;
      if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
    }
  }
  transfer.join();
  if (finished) return kOk;
  LauncherLog("CINetDownLoad: %s did not finish within %u ms", UrlForLog(url_).c_str(), waitMs_);
  return kTimedOut;
}

long CINetDownLoad::HttpErrorAnswer(void* handle) {
  CURL* easy = static_cast<CURL*>(handle);
  // Only an HTTP answer has a version (also one a proxy gives for an FTP
  // address); an FTP server's replies have none.
  long version = 0, code = 0;
  if (curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version) != CURLE_OK || version == 0) return 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
  return code >= 400 ? code : 0;
}

size_t CINetDownLoad::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* download = static_cast<CINetDownLoad*>(self);
  if (!download) return 0;
  size_t bytes = size * count;
  // An error answer's body is never kept. The library is not told to fail on
  // error answers, because then it closes the connection; a short body is
  // read past instead, and any other ends the transfer here.
  if (HttpErrorAnswer(download->easy_)) {
    curl_off_t length = -1;
    curl_easy_getinfo(static_cast<CURL*>(download->easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length >= 0 && length <= kErrorBodyBytes ? bytes : 0;
  }
  // Stop at the limit rather than holding a body that will never be written.
  const uint64_t held = static_cast<uint64_t>(download->body_.size()) + download->spooled_ + bytes;
  if (held >= download->maxSize_ || held > kMaxHeldBytes) {
    (held >= download->maxSize_ ? download->tooLarge_ : download->overLimit_) = true;
    std::string().swap(download->body_);
    return 0;
  }
  if (!download->spool_.IsOpen() && !download->spoolPath_.empty() &&
      download->body_.size() + bytes > kHeldInMemory) {
    platform::fs::File& spool = download->spool_;
    // Beside the target, whose folders the write-out would make.
    const size_t slash = LastGbkSeparator(download->spoolPath_);
    if (slash != std::string::npos && slash > 0)
      platform::fs::CreateDirs(download->spoolPath_.substr(0, slash));
    if (!spool.Open(download->spoolPath_, platform::fs::File::Mode::Create) || !spool.Truncate(0) ||
        !spool.Write(download->body_.data(), download->body_.size())) {
      LauncherLog("CINetDownLoad: cannot spool the body to %s", download->spoolPath_.c_str());
      return 0;
    }
    download->spooled_ = download->body_.size();
    std::string().swap(download->body_);
  }
  if (download->spool_.IsOpen()) {
    if (!download->spool_.Write(data, bytes)) {
      LauncherLog("CINetDownLoad: cannot spool the body to %s", download->spoolPath_.c_str());
      return 0;
    }
    download->spooled_ += bytes;
    return bytes;
  }
  download->body_.append(data, bytes);
  return bytes;
}

void* CINetDownLoad::BeginTransfer() {
  std::string().swap(body_);
  DropSpool();
  tooLarge_ = false;
  overLimit_ = false;
  status_ = kTransferFailed;
  answer_ = 0;
  error_.clear();
  static_assert(sizeof(errorText_) >= CURL_ERROR_SIZE, "the library writes its words there");
  errorText_.fill('\0');

  CURL* easy = curl_easy_init();
  if (!easy) {
    error_ = "curl_easy_init failed";
    return nullptr;
  }
  bool ready =
      curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText_.data()) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_URL, RequestUrl(url_).c_str()) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(transferTimeoutMs_)) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CINetDownLoad::OnBody) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, this) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxHeldBytes)) == CURLE_OK;
  answered_ = CopyValidators();
  for (const std::string& line : requestHeaders_) {
    curl_slist* list = curl_slist_append(static_cast<curl_slist*>(headerList_), line.c_str());
    if (!list) {
      ready = false;
      break;
    }
    headerList_ = list;
  }
  if (ready && headerList_) ready = curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList_) == CURLE_OK;
  if (!ready) {
    EndTransfer(easy, CURLE_FAILED_INIT, false);
    return nullptr;
  }
  easy_ = easy;
  return easy;
}

// Runs on the transfer thread. The easy handle goes through a multi handle so
// that the waiting caller can wake it up and stop it; the multi handle holds
// the connections that the next transfer reuses (a server that closed one in
// the meantime gets a new one).
void CINetDownLoad::Transfer() {
  CURL* easy = static_cast<CURL*>(BeginTransfer());
  if (!easy) return;
  CURLcode result = CURLE_FAILED_INIT;
  if (!connections_) connections_ = curl_multi_init();
  CURLM* multi = static_cast<CURLM*>(connections_);
  if (multi && curl_multi_add_handle(multi, easy) == CURLM_OK) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      multi_ = multi;
    }
    int running = 1;
    while (!cancel_ && running) {
      if (curl_multi_perform(multi, &running) != CURLM_OK) break;
      if (running && curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) break;
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      multi_ = nullptr;
    }
    curl_multi_remove_handle(multi, easy);
  }
  EndTransfer(easy, cancel_ ? CURLE_ABORTED_BY_CALLBACK : result, cancel_);
}

void CINetDownLoad::EndTransfer(void* handle, int curlResult, bool stopped) {
  CURL* easy = static_cast<CURL*>(handle);
  CURLcode result = static_cast<CURLcode>(curlResult);
  // An error answer fails as the library's fail-on-error would have failed it
  // at its head, whatever became of its body (these are the ways a transfer
  // ends once a head has come).
  const bool afterHead = result == CURLE_OK || result == CURLE_WRITE_ERROR ||
                         result == CURLE_FILESIZE_EXCEEDED || result == CURLE_PARTIAL_FILE ||
                         result == CURLE_RECV_ERROR || result == CURLE_OPERATION_TIMEDOUT ||
                         result == CURLE_BAD_CONTENT_ENCODING;
  if (const long code = afterHead && !stopped ? HttpErrorAnswer(easy) : 0) {
    result = CURLE_HTTP_RETURNED_ERROR;
    std::snprintf(errorText_.data(), errorText_.size(), "The requested URL returned error: %ld", code);
  }
  // A body announced past what may be held is refused before it comes; at
  // or past the caller's maximum it is the caller's too-large case.
  if (result == CURLE_FILESIZE_EXCEEDED && maxSize_ <= kMaxHeldBytes) tooLarge_ = true;
  if (result == CURLE_FILESIZE_EXCEEDED || overLimit_) {
    error_ = "the body passes the " + std::to_string(kMaxHeldBytes) + " bytes a download may hold";
    if (!tooLarge_) LauncherLog("CINetDownLoad: %s failed: %s", UrlForLog(url_).c_str(), error_.c_str());
  }
  const bool received =
      result == CURLE_OK || (tooLarge_ && (result == CURLE_WRITE_ERROR || result == CURLE_FILESIZE_EXCEEDED));
  if (received || result == CURLE_HTTP_RETURNED_ERROR) {
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    answer_ = static_cast<uint32_t>(code);
  }
  if (received) {
    status_ = answer_;
    // What the answer said of the file, for the next conditional request.
    const std::pair<const char*, std::string*> validators[] = {{"ETag", &answered_.etag},
                                                               {"Last-Modified", &answered_.lastModified}};
    for (const auto& [name, value] : validators) {
      curl_header* header = nullptr;
      if (curl_easy_header(easy, name, 0, CURLH_HEADER, -1, &header) == CURLHE_OK && header && header->value)
        *value = header->value;
    }
  } else if (!stopped && !overLimit_ && result != CURLE_FILESIZE_EXCEEDED) {
    error_ = errorText_[0] ? errorText_.data() : curl_easy_strerror(result);
    LauncherLog("CINetDownLoad: %s failed: %s", UrlForLog(url_).c_str(), error_.c_str());
  }
  curl_easy_cleanup(easy);
  easy_ = nullptr;
  curl_slist_free_all(static_cast<curl_slist*>(headerList_));
  headerList_ = nullptr;
}

int CINetDownLoad::WriteOut(const std::string& localPath, uint32_t* size) {
  std::string path = localPath;
  std::replace(path.begin(), path.end(), '/', '\\');
  size_t slash = LastGbkSeparator(path);
  if (slash != std::string::npos && slash > 0) platform::fs::CreateDirs(path.substr(0, slash));

  platform::fs::SetNormal(path);
  platform::fs::DeleteFile(path);
  platform::fs::File file;
  if (!file.Open(path, platform::fs::File::Mode::Create)) {
    LauncherLog("CINetDownLoad: cannot create %s", path.c_str());
    return kCannotCreateFile;
  }
  // The file could not be deleted when it was in use: what it held must not
  // survive behind a shorter body.
  bool ok = file.Truncate(0);
  if (ok && !tooLarge_ && spool_.IsOpen()) {
    // The spooled body, read back through the same pieces.
    const uint64_t total = spooled_;
    char piece[kPieceSize];
    ok = spool_.Seek(0);
    while (ok && written_ < total) {
      const int64_t got = spool_.Read(piece, std::min<uint64_t>(kPieceSize, total - written_));
      ok = got > 0 && file.Write(piece, static_cast<uint64_t>(got));
      if (!ok) break;
      written_ += static_cast<uint64_t>(got);
      if (progress_) progress_(total, written_);
    }
    if (ok && size) *size = static_cast<uint32_t>(file.Size());
  } else if (ok && !tooLarge_) {
    const uint64_t total = body_.size();
    for (size_t offset = 0; ok && offset < body_.size(); offset += kPieceSize) {
      size_t piece = std::min(kPieceSize, body_.size() - offset);
      ok = file.Write(body_.data() + offset, piece);
      if (!ok) break;
      written_ += piece;
      if (progress_) progress_(total, written_);
    }
    if (ok && size) *size = static_cast<uint32_t>(file.Size());
  }
  ok = file.Close() && ok;
  std::string().swap(body_);
  if (!ok) {
    LauncherLog("CINetDownLoad: writing %s failed", path.c_str());
    return kCannotCreateFile;
  }
  return kOk;
}
