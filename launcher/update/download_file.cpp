// The engine's single-file download: HTTP through the library downloader,
// "ftp://" through the FTP client.
#include "launcher/transfer/patch_exception.h"
#include "launcher/transfer/url_for_log.h"
#include "launcher/update/string_table.h"
#include "launcher/update/table_format.h"
#include "launcher/update/update_module.h"

namespace {

// The message of a failed download; empty when the table's text does not
// take the URL, the local path and the result.
_tstringA FailureText(const _tstringA& url, const _tstringA& localPath, int result) {
  const std::string text = StringTable::Text("DOWNLOADING_FIELS_ERROR_CODE");
  _tstringA message;
  // The table's text is used as a format only when its conversions are %s, %s, %d; a text with
  // other conversions yields an empty message instead.
  if (FormatConversionsMatch(text, "ssd"))
    message.Format(3, text.c_str(), UrlForLog(url).c_str(), localPath.c_str(), result);
  return message;
}

}  // namespace

uint32_t CUpdateModule::DownloadFile(const _tstringA& url, const _tstringA& ftpUser,
                                     const _tstringA& ftpPassword, const _tstringA& ftpPort,
                                     const _tstringA& localPath, bool showProgress) {
  const int slash = url.ReverseFind('/');
  // The name is whatever follows the last slash, and a URL without a slash is taken whole. That
  // name also names the file in the temp path when no local path is given.
  const _tstringA fileName = slash < 0 ? url : url.Mid(static_cast<size_t>(slash) + 1, url.size());
  const _tstringA target = localPath.empty() ? _tstringA(patchTempPath_ + fileName) : localPath;
  if (showProgress) ReportProgress(kSingleProgress, 0.0f);

  _tstringA lowerUrl = url;
  lowerUrl.MakeLower();
  uint32_t size = 0;
  try {
    if (lowerUrl.compare(0, 6, "ftp://") != 0) {
      const int result = inet_.Download(lowerUrl.c_str(), target.c_str(), &size, 0, 0, 0, 0);
      // The HTTP download accepts the results 0 and 1, while the FTP download accepts only 0.
      if (result != 0 && result != 1) throw PatchException(0, FailureText(lowerUrl, target, result));
    } else {
      SetLog(kLogWindow, "ftp download:%s", UrlForLog(lowerUrl).c_str());
      ftp_.SetLogin(ftpUser.c_str(), ftpPassword.c_str(), ftpPort.c_str());
      const int result = ftp_.Download(lowerUrl.c_str(), target.c_str(), &size, 0);
      if (result != 0) throw PatchException(0, FailureText(lowerUrl, target, result));
    }
  } catch (const PatchException& e) {
    // Code 5 chooses the CREATE_ERROR text for the window, and every other code chooses
    // DOWNLOADED_ERROR.
    if (showProgress)
      SetLogText(kLogWindow,
                 FormatTableText(e.GetCode() == 5 ? "CREATE_ERROR" : "DOWNLOADED_ERROR", fileName));
    SetLogText(kLogFile, e.GetMessage());
    // 0 stands for failure, so a successful download of an empty file also returns 0.
    return 0;
  }
  if (showProgress) ReportProgress(kSingleProgress, 1.0f);
  return size;
}
