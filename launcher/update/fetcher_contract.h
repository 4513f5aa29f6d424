// What the launcher and the downloader program "Fetcher.exe" agree on: how
// it is started and found, the window messages both ways, the WM_COPYDATA
// records it sends, and where it leaves each downloaded file. The launcher
// side and the downloader side both build on this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fetcher {

// Started from the launcher folder, no command line, hidden; the launcher
// carries on after kStartWaitMs whether or not the start succeeded.
inline constexpr char kProgramName[] = "Fetcher.exe";
inline constexpr int kStartShowState = 0;
inline constexpr unsigned kStartWaitMs = 1000;
// Each finds the other's top-level window by its title; the launcher's title
// travels in the download list as "WndName".
inline constexpr char kWindowTitle[] = "Fetcher.exe";
// Written before FM_START_DOWNLOAD is sent.
inline constexpr char kDownloadListPath[] = "LauncherCfg\\PatchTemp\\TmpDownloadList.xml";
// Where the downloaded update files are left.
inline constexpr char kFileFolder[] = "LauncherCfg\\PatchTemp\\";
// The release's delta index (delta_index.h), when it publishes one: left
// here by the launcher before FM_START_DOWNLOAD; without it every file is
// fetched whole.
inline constexpr char kDeltaIndexPath[] = "LauncherCfg\\PatchTemp\\DeltaIndex.xml";
// A delta grows beside the update file it becomes: its path + this suffix.
inline constexpr char kDeltaPartSuffix[] = ".delta.part";

}  // namespace fetcher

// Window messages (wParam 0, lParam 0 unless noted) and WM_COPYDATA kinds
// (dwData).
enum FetcherMessage : uint32_t {
  // Launcher -> program.
  FM_START_DOWNLOAD = 4024,  // read the download list and fetch its files
  FM_STOP = 4030,            // stop; answered by FM_CLOSE_LAUNCHER
  // Program -> launcher, plain messages.
  FM_DOWNLOAD_STARTED = 4025,
  FM_DOWNLOAD_DONE = 4028,
  FM_CLOSE_LAUNCHER = 4031,
  FM_DOWNLOAD_FAILED = 4032,
  FM_RESUME_CHECK = 4036,  // checking partly downloaded files
  FM_QUIT = 10028,
  // Program -> launcher, WM_COPYDATA with a zero-terminated narrow file name.
  FM_FILE_STARTED = 4026,
  FM_FILE_FAILED = 4029,
  FM_MD5_FAILED = 4033,
  FM_MD5_OK = 4034,
  // Program -> launcher, WM_COPYDATA with a progress record.
  FM_FILE_PROGRESS = 4027,
  FM_BYTES = 4035,
};

namespace fetcher {

inline bool IsFileNameRecord(uint32_t kind) {
  return kind == FM_FILE_STARTED || kind == FM_FILE_FAILED || kind == FM_MD5_FAILED || kind == FM_MD5_OK;
}
inline bool IsProgressRecord(uint32_t kind) { return kind == FM_FILE_PROGRESS || kind == FM_BYTES; }

// The progress record: little-endian, at least kProgressRecordSize bytes;
// bytes at other offsets are not read.
inline constexpr size_t kProgressRecordSize = 276;
inline constexpr size_t kBytesDownloadedOffset = 4;  // uint32, read for FM_BYTES
inline constexpr size_t kNoSpeedOffset = 264;        // 1 byte, not 0: no speed to report
inline constexpr size_t kSpeedOffset = 268;          // uint32, kilobytes per second
inline constexpr size_t kBytesReceivedOffset = 272;  // int32, since the previous record (FM_FILE_PROGRESS)

struct ProgressRecord {
  uint32_t bytesDownloaded = 0;
  bool noSpeed = false;
  uint32_t speedKBps = 0;
  int32_t bytesReceived = 0;
};

// A record of kProgressRecordSize bytes, the unread ones zero.
std::string EncodeProgressRecord(const ProgressRecord& record);
// False for a record shorter than kProgressRecordSize.
bool DecodeProgressRecord(const void* data, size_t size, ProgressRecord& record);

// The file name of a name record: up to its zero byte, and never past the
// record's end when the zero is missing.
std::string DecodeFileNameRecord(const void* data, size_t size);
// The name and its terminating zero.
std::string EncodeFileNameRecord(std::string_view name);

// Where the program leaves the update file of download name `downloadName`:
// kFileFolder + the name without a leading "#" and without its ".gz" ending.
std::string FetchedFilePath(std::string_view downloadName);

}  // namespace fetcher
