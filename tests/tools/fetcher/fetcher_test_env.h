// Helpers of the downloader tests: update files and their MD5 texts, the
// download list, and a stand-in launcher window that records what the
// downloader program reports, answering as the launcher does.
#pragma once

#include <openssl/evp.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "launcher/update/fetcher_contract.h"
#include "platform/message_loop.h"
#include "platform/window.h"

namespace fetcher_test {

// 4-byte little-endian size, then the zlib stream of `content`.
inline std::string UpdateFile(const std::string& content) {
  uLongf bound = compressBound(static_cast<uLong>(content.size()));
  std::string out(4 + bound, '\0');
  const auto n = static_cast<uint32_t>(content.size());
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  compress(reinterpret_cast<Bytef*>(&out[4]), &bound, reinterpret_cast<const Bytef*>(content.data()),
           static_cast<uLong>(content.size()));
  out.resize(4 + bound);
  return out;
}

inline std::string Md5Hex(const std::string& content) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(content.data(), content.size(), digest, &length, EVP_md5(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

// Content that zlib shrinks somewhat: random bytes with runs in between.
inline std::string Content(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = (i / 512) % 3 == 0 ? 'x' : static_cast<char>(random());
  return text;
}

struct ListFile {
  std::string name;  // download name as the list gives it
  std::string md5;
  size_t size = 0;
};

inline std::string DownloadListXml(const std::string& baseUrl, const std::string& windowName,
                                   const std::string& logTime, const std::vector<ListFile>& files) {
  std::string xml = "<Root>\n<UpdateUrl Value=\"" + baseUrl + "\" />\n<WndName Value=\"" + windowName +
                    "\" />\n<LogTime Value=\"" + logTime + "\" />\n";
  for (const ListFile& f : files)
    xml += "<File FileName=\"" + f.name + "\" MD5=\"" + f.md5 + "\" Size=\"" + std::to_string(f.size) +
           "\" />\n";
  return xml + "</Root>\n";
}

struct Report {
  uint32_t message = 0;
  uintptr_t kind = 0;  // WM_COPYDATA only
  std::string name;    // file-name records
  fetcher::ProgressRecord progress;
};

// A window of this process standing in for the launcher's. Like the
// launcher, it closes the downloader when the download is done.
class LauncherWindow {
 public:
  explicit LauncherWindow(const std::string& title) {
    window_ = platform::CreateWindow("VESK_LAUNCHER_TARN", title,
                                     [this](platform::WindowHandle, uint32_t m, platform::WParam,
                                            platform::LParam l) { return Proc(m, l); });
  }
  ~LauncherWindow() {
    if (window_) platform::DestroyWindow(window_);
  }
  platform::WindowHandle handle() const { return window_; }
  // As a launcher that ends or crashes.
  void Destroy() {
    if (window_) platform::DestroyWindow(window_);
    window_ = 0;
  }
  const std::vector<Report>& reports() const { return reports_; }
  // Forgets what was reported, for the next run of the program.
  void Clear() { reports_.clear(); }

  bool Got(uint32_t messageOrKind) const {
    for (const Report& r : reports_)
      if (r.message == messageOrKind || r.kind == messageOrKind) return true;
    return false;
  }
  bool Ended() const { return Got(FM_DOWNLOAD_DONE) || Got(FM_DOWNLOAD_FAILED); }
  // Names reported with this kind, in order.
  std::vector<std::string> Names(uint32_t kind) const {
    std::vector<std::string> names;
    for (const Report& r : reports_)
      if (r.kind == kind) names.push_back(r.name);
    return names;
  }
  // Bytes the launcher would count: progress deltas and found bytes.
  int64_t CountedBytes() const {
    int64_t total = 0;
    for (const Report& r : reports_) {
      if (r.kind == FM_FILE_PROGRESS) total += r.progress.bytesReceived;
      if (r.kind == FM_BYTES) total += r.progress.bytesDownloaded;
    }
    return total;
  }
  // Position of the first report of this kind about `name`; -1 when none.
  int IndexOf(uint32_t kind, const std::string& name) const {
    for (size_t i = 0; i < reports_.size(); ++i)
      if (reports_[i].kind == kind && reports_[i].name == name) return static_cast<int>(i);
    return -1;
  }
  int IndexOfMessage(uint32_t message) const {
    for (size_t i = 0; i < reports_.size(); ++i)
      if (reports_[i].message == message) return static_cast<int>(i);
    return -1;
  }

  bool closeOnDone = true;

 private:
  platform::LResult Proc(uint32_t m, platform::LParam l) {
    Report r;
    r.message = m;
    if (m == platform::WM_COPYDATA) {
      const auto* copy = reinterpret_cast<const platform::CopyDataStruct*>(l);
      r.kind = copy->dwData;
      if (fetcher::IsFileNameRecord(static_cast<uint32_t>(r.kind)))
        r.name = fetcher::DecodeFileNameRecord(copy->lpData, copy->cbData);
      if (fetcher::IsProgressRecord(static_cast<uint32_t>(r.kind)) &&
          !fetcher::DecodeProgressRecord(copy->lpData, copy->cbData, r.progress)) {
        r.name = "short record";
      }
    }
    reports_.push_back(r);
    if (m == FM_DOWNLOAD_DONE && closeOnDone) {
      // As the launcher does: find the downloader and close it from here.
      const platform::WindowHandle f = platform::FindWindow(nullptr, fetcher::kWindowTitle);
      if (f) platform::SendMessage(f, platform::WM_CLOSE, 0, 0);
    }
    return 1;
  }

  platform::WindowHandle window_ = 0;
  std::vector<Report> reports_;
};

}  // namespace fetcher_test
