// The downloader program's messages and copy-data records: progress texts,
// the end of the download, failures.
#include <cstring>

#include "common/launcher_log.h"
#include "common/tstring.h"
#include "launcher/app/app_texts.h"
#include "launcher/app/patch_dlg.h"
#include "launcher/app/patch_dlg_texts.h"
#include "launcher/update/fetcher_contract.h"
#include "launcher/update/launcher_messages.h"
#include "launcher/update/string_table.h"
#include "platform/clock.h"

namespace texts = patch_dlg_texts;

namespace {

// The common text for the Report calls here; OnDownloadDone builds its own report, starting with
// the same name.
constexpr char kReportText[] = "Launcher.exe";
// The number of bytes in a MiB, so 1572864 bytes show as 1.50MB.
constexpr double kMegabyte = 1048576.0;

// Shows both counts in MiB with two decimals. For example, done 524288 and total 2097152 give
// "0.50MB / 2.00MB".
std::string FormatSizeText(uint32_t done, uint32_t total) {
  _tstringA text;
  text.Format(2, "%.2fMB / %.2fMB", done / kMegabyte, total / kMegabyte);
  return text;
}

}  // namespace

// Returns true for each downloader message it acts on and false for any other, which is left
// unhandled here.
bool CPatchDlg::HandleFetcherMessage(uint32_t message, platform::WParam, platform::LParam) {
  switch (message) {
    case FM_DOWNLOAD_STARTED:
      Report(kReportText, 3230);
      return true;
    // Timing, the speed report and the start of installation all follow in OnDownloadDone.
    case FM_DOWNLOAD_DONE:
      OnDownloadDone();
      return true;
    case FM_CLOSE_LAUNCHER:
      Close();
      return true;
    // The failed download is logged, shown in the status, answered with the error buttons and
    // reported, and the platform is told the run failed.
    case FM_DOWNLOAD_FAILED:
      LauncherLog("%s", texts::kDownloadFailedLog);
      SetStatus(texts::kDownloadFailedStatus);
      ErrorButtons();
      Report(kReportText, 3291);
      SendPlatformResult(false);
      return true;
    case FM_RESUME_CHECK:
      SetStatus(texts::kResumeCheck);
      return true;
    case FM_QUIT:
      OnFetcherQuit();
      return true;
    default:
      return false;
  }
}

// The sender is another process: a record is used only when it holds every
// field read from it.
void CPatchDlg::OnCopyData(const platform::CopyDataStruct* data) {
  // Without a record there is nothing to read.
  if (data == nullptr) return;
  const auto kind = static_cast<uint32_t>(data->dwData);
  // A null data pointer counts as zero bytes whatever cbData says, so the checks below refuse it
  // instead of reading through it.
  const size_t size = data->lpData ? data->cbData : 0;
  // Progress kinds share one record layout. A record the decoder refuses is logged with the
  // expected size and dropped, and no handler sees it.
  if (fetcher::IsProgressRecord(kind)) {
    fetcher::ProgressRecord record;
    if (!fetcher::DecodeProgressRecord(data->lpData, size, record)) {
      LauncherLog("downloader record %u of %zu bytes ignored: a progress record has %zu", kind, size,
                  fetcher::kProgressRecordSize);
      return;
    }
    // FM_BYTES only adds a byte count to the running total. Every other progress kind also carries
    // a speed, and goes to OnFileProgress.
    if (kind == FM_BYTES) {
      OnBytes(record.bytesDownloaded);
    } else {
      OnFileProgress(static_cast<uint32_t>(record.bytesReceived), record.noSpeed, record.speedKBps);
    }
    return;
  }
  // Kinds that are neither progress nor file-name records are dropped without a log line.
  if (!fetcher::IsFileNameRecord(kind)) return;
  // The name is decoded only when a zero byte lies within the record's size bytes, so the string
  // ends inside what the sender gave.
  if (size == 0 || std::memchr(data->lpData, 0, size) == nullptr) {
    LauncherLog("downloader record %u of %zu bytes ignored: its file name does not end within it", kind,
                size);
    return;
  }
  const std::string name = fetcher::DecodeFileNameRecord(data->lpData, size);
  switch (kind) {
    case FM_FILE_STARTED:
      // A new file resets the single-file bar to 0; OnFileProgress sets it to 0.8.
      engine_.ReportProgress(CUpdateModule::kSingleProgress, 0.0f);
      engine_.SetLogText(CUpdateModule::kLogFile, FormatTableText("DOWNLOADING_FIELS", name));
      break;
    case FM_FILE_FAILED:
      engine_.SetLogText(CUpdateModule::kLogFile, FormatTableText("DOWNLOADED_ERROR", name));
      Report(kReportText, 3231);
      break;
    case FM_MD5_FAILED:
      engine_.SetLog(CUpdateModule::kLogFile, texts::kMd5Failed, name.c_str());
      Report(kReportText, 3232);
      break;
    case FM_MD5_OK:
      engine_.SetLog(CUpdateModule::kLogFile, texts::kMd5Ok, name.c_str());
      break;
    default:
      break;
  }
}

// Called for each non-FM_BYTES progress record. The bytes add to the same downloadedBytes_ total
// that OnBytes grows.
void CPatchDlg::OnFileProgress(uint32_t bytesReceived, bool noSpeed, uint32_t speed) {
  engine_.ReportProgress(CUpdateModule::kSingleProgress, 0.8f);
  downloadedBytes_ += bytesReceived;
  SetStatus(texts::kDownloadingFiles);
  const uint32_t total = engine_.GetTotalBytes();
  // With noSpeed the previous speed text stays on screen.
  if (!noSpeed) {
    _tstringA text;
    // The speed is in KB/s. Up to 1024 it shows as kb/s; above that it is divided down with
    // integer division, so 2560 shows "2Mb/s".
    if (speed <= 1024) {
      text.Format(1, "%ukb/s", speed);
    } else {
      text.Format(1, "%uMb/s", speed / 1024);
    }
    speedText_ = text;
    view_.SetSpeedText(speedText_);
  }
  // A zero speed skips the time estimate, and also returns before the progress report below.
  if (speed == 0) return;
  // A downloader reporting more than the list's total leaves nothing to go.
  const uint32_t left = total > downloadedBytes_ ? total - downloadedBytes_ : 0;
  if (left != 0) {
    // For example, 10485760 bytes left at 512 KB/s give 10240 / 512 = 20 seconds, shown as
    // "00:00:20".
    const uint32_t seconds = left / 1024 / speed;
    _tstringA time;
    // Hours do not wrap at a day: 90000 seconds show as "25:00:00".
    time.Format(3, "%02d:%02d:%02d", static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                static_cast<int>(seconds % 60));
    timeText_ = time;
    sizeText_ = FormatSizeText(downloadedBytes_, total);
    view_.SetTimeText(timeText_);
    view_.SetSizeText(sizeText_);
    // This branch only runs when total exceeds downloadedBytes_, so total is nonzero here.
    SetTotalProgress(static_cast<double>(downloadedBytes_) / total);
  } else {
    // Once nothing is left, only the status changes; the time, size and bar keep their last
    // values.
    _tstringA done;
    done.Format(2, texts::kDownloadComplete, downloadedBytes_, total);
    SetStatus(done);
  }
  reporter_->SendProgressReport(app_texts::kUpdatingFiles, downloadedBytes_, total);
}

// Unlike OnFileProgress, this sets no speed or time. A zero total gives an empty bar instead of a
// division by zero.
void CPatchDlg::OnBytes(uint32_t bytes) {
  downloadedBytes_ += bytes;
  const uint32_t total = engine_.GetTotalBytes();
  sizeText_ = FormatSizeText(downloadedBytes_, total);
  view_.SetSizeText(sizeText_);
  SetTotalProgress(total ? static_cast<double>(downloadedBytes_) / total : 0.0);
  reporter_->SendProgressReport(app_texts::kUpdatingFiles, downloadedBytes_, total);
}

void CPatchDlg::OnDownloadDone() {
  // Milliseconds from downloadStart_ to now. OnInstallDone later adds this to its total time.
  downloadTime_ = platform::TickCount() - downloadStart_;
  const uint32_t seconds = downloadTime_ / 1000;
  const uint32_t clientBytes = engine_.GetClientBytes();
  // Under a second counts as one.
  const uint32_t speed = clientBytes / 1024 / (seconds ? seconds : 1);
  _tstringA report;
  report.Format(3, "Launcher.exe,size=%.2fMB,time=%us,speed=%ukb/s", clientBytes / kMegabyte, seconds, speed);
  Report(report, 3239);
  // The downloader is found by its window title. It is closed before LM_INSTALL_CLIENT_FILES
  // reaches this window, which starts installation in HandleFinishMessage.
  const platform::WindowHandle downloader = platform::FindWindow(nullptr, fetcher::kWindowTitle);
  if (downloader == 0) {
    LauncherLog("the downloader's window is gone; the download is not installed");
    return;
  }
  platform::SendMessage(downloader, platform::WM_CLOSE, 0, 0);
  SetTotalProgress(1.0);
  SendSelf(LM_INSTALL_CLIENT_FILES);
}

void CPatchDlg::OnFetcherQuit() {
  // With launchMode 0, FM_QUIT is ignored and the window stays open.
  if (settings_.launchMode == 0) return;
  const platform::WindowHandle downloader = platform::FindWindow(nullptr, fetcher::kWindowTitle);
  if (downloader != 0) {
    platform::SendMessage(downloader, FM_STOP, 0, 0);
    platform::SendMessage(downloader, platform::WM_CLOSE, 0, 0);
  }
  Close();
}
