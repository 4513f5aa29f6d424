// fetchurl: downloads one http:// or ftp:// url to a local file with the
// launcher's own clients, for checking update servers by hand and for timing
// the clients as whole processes.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "launcher/transfer/ftp_download.h"
#include "launcher/transfer/http_download.h"
#include "platform/arguments.h"
#include "platform/clock.h"
#include "platform/path.h"
#include "platform/text.h"
#include "tools/fetchurl/fetch_options.h"

namespace {

bool g_showProgress = false;
uint32_t g_lastShown = 0;
uint32_t g_started = 0;

void ShowProgress(uint64_t total, uint64_t done) {
  uint32_t now = platform::TickCount();
  if (done < total && now - g_lastShown < 200) return;
  g_lastShown = now;
  double seconds = (now - g_started) / 1000.0;
  double mib = done / 1048576.0;
  int percent = total ? static_cast<int>(done * 100 / total) : 0;
  std::fprintf(stderr, "\r%3d%%  %10.1f / %.1f MiB  %8.1f MiB/s ", percent, mib, total / 1048576.0,
               seconds > 0 ? mib / seconds : 0.0);
  if (done >= total) std::fputc('\n', stderr);
  std::fflush(stderr);
}

const char* HttpResultText(int code) {
  switch (code) {
    case CHttpDownload::kDownloaded:
      return "downloaded";
    case CHttpDownload::kUpToDate:
      return "the local file is already up to date";
    case CHttpDownload::kStopped:
      return "stopped";
    default:
      return "failed";
  }
}

int FetchHttp(const FetchOptions& o, const std::string& localPath) {
  CHttpDownload http;
  http.Init();
  std::string url = o.url;
  std::string user = o.user, password = o.password;
  bool inUrl = false;
  SplitHttpUserInfo(url, user, password, inUrl);
  if (o.authorization || inUrl) http.SetAuthorization(user.c_str(), password.c_str(), 1);
  if (o.proxyType)
    http.SetProxy(o.proxyHost.c_str(), o.proxyPort, 1, !o.proxyUser.empty(), o.proxyUser.c_str(),
                  o.proxyPassword.c_str(), o.proxyType);
  if (o.timeoutMs > 0) http.SetTimeouts(o.timeoutMs, o.timeoutMs, o.timeoutMs);
  if (o.retries > 0) http.SetRetry(1, o.retryDelayMs, o.retries);
  if (g_showProgress) http.SetProgressCallback(ShowProgress);
  uint32_t size = 0;
  int result = http.Download(url.c_str(), localPath.c_str(), &size, 0, 0, 0, o.restart ? 1 : 0);
  std::printf("result %d: %s", result, HttpResultText(result));
  if (result > CHttpDownload::kUpToDate && !http.LastErrorText().empty())
    std::printf(" (%s)", http.LastErrorText().c_str());
  std::printf("\n");
  return result <= CHttpDownload::kUpToDate ? 0 : 1;
}

int FetchFtp(const FetchOptions& o, const std::string& localPath) {
  if (o.proxyType) {
    std::fprintf(stderr, "fetchurl: proxies are for http:// urls only\n");
    return 2;
  }
  FTP::CFtpDownLoad ftp;
  ftp.SetLogin("", "", "21");
  if (o.timeoutMs > 0) ftp.SetTimeout(static_cast<unsigned>(o.timeoutMs));
  if (o.retries > 0) ftp.SetRetry(o.retries, o.retryDelayMs);
  if (g_showProgress) ftp.SetProgressCallback(ShowProgress);
  uint32_t size = 0;
  int result = ftp.Download(o.url.c_str(), localPath.c_str(), &size, 0);
  if (result == 0)
    std::printf("result 0: downloaded\n");
  else
    std::printf("result %d: %s\n", result, platform::text::AnsiToUtf8(ftp.GetLastError()).c_str());
  return result == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Native text on every system, so that a file name outside the ANSI code
  // page survives on Windows.
  const std::vector<std::string> all = platform::NativeArguments(argc, argv);
  const std::vector<std::string> args(all.empty() ? all.end() : all.begin() + 1, all.end());
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::printf("%s", FetchUsage());
      return 0;
    }
  }
  FetchOptions options;
  std::string error;
  if (!ParseFetchOptions(args, options, error)) {
    std::fprintf(stderr, "fetchurl: %s\n%s", error.c_str(), FetchUsage());
    return 2;
  }
  g_showProgress = !options.quiet && isatty(STDERR_FILENO);
  g_started = platform::TickCount();
  std::string localPath = platform::FromNativePath(options.output);
  std::string scheme = options.url.substr(0, 6);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme == "ftp://") return FetchFtp(options, localPath);
  return FetchHttp(options, localPath);
}
