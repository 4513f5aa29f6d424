// The download list as the downloader reads it: where to fetch from, whom
// to report to, what names the log, and one item per file with its URL and
// the places it is written to. The list is outside input: a name that would
// leave "LauncherCfg\\PatchTemp\\" is refused and counted, never fetched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct FetchItem {
  std::string downloadName;  // as the list gives it (lower-cased), e.g. "#bin\\b.dll.gz"
  std::string md5;           // the published MD5 text of the content
  uint32_t size = 0;         // the published size (not checked: the content is)
  std::string url;
  std::string target;  // where the verified update file is left
  std::string part;    // where it grows until verified
};

struct FetchList {
  std::string baseUrl;
  std::string windowName;  // the launcher window's title
  std::string logTime;
  std::vector<FetchItem> items;
  size_t refused = 0;  // "File" entries not taken
};

// False, with the reason in `why`, when the list cannot be loaded or has no
// "UpdateUrl".
bool ReadFetchList(const std::string& path, FetchList& list, std::string& why);

// Null when the update file of `downloadName` stays inside the download
// folder; otherwise why it is refused.
const char* WhyDownloadNameRefused(std::string_view downloadName);

// base + "\\xclient_unpack\\" + the name without "#", lower-cased, with
// forward slashes; bytes a URL cannot carry in the name are %-escaped.
std::string FileUrl(std::string_view baseUrl, std::string_view downloadName);

// The log file of the run named by `logTime`; a stamp that is not a plain
// file name gives the plain "Fetcher.log".
std::string FetcherLogPath(std::string_view logTime);

// Where a file grows until it is verified.
inline constexpr char kPartSuffix[] = ".part";
