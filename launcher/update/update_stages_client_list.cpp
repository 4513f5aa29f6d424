// The client download hand-off: the published client list, the download
// list, and the order to the downloader program.
#include "common/launcher_log.h"
#include "common/usage_report.h"
#include "launcher/transfer/url_for_log.h"
#include "launcher/update/download_list_builder.h"
#include "launcher/update/engine_texts.h"
#include "launcher/update/fetcher_contract.h"
#include "launcher/update/file_list_reader.h"
#include "launcher/update/launcher_messages.h"
#include "launcher/update/packaged_update_files.h"
#include "launcher/update/string_table.h"
#include "launcher/update/update_module.h"
#include "launcher/update/update_paths.h"
#include "platform/fs.h"

namespace {

// The text that goes with each numbered usage report of these stages.
constexpr char kReportText[] = "Launcher.exe";

}  // namespace

// Downloads the client list into "PatchTemp" and then asks the window to start the downloader. In
// package mode nothing is fetched, and the list already in "PatchTemp" is used as it lies. With a
// release key the list comes through FetchVerified; without one it is a plain download.
void CUpdateModule::FetchClientListThread() {
  CUpdateModule* engine = Current();
  _tstringA url = engine->RemoteUrl("Bin\\LauncherCfg\\ClientFileList.xml");
  const _tstringA& latest = engine->latestNumber_;
  if (!latest.empty() && latest != "0")
    url = url.Left(static_cast<size_t>(url.ReverseFind('.'))) + "_" + latest + ".xml";
  const _tstringA target = engine->patchTempPath_ + update_paths::kClientFileListName;

  _tstringA versions;
  versions.Format(2, "Launcher.exe,LocalVersion=%s,LatestVersion=%s",
                  engine->versions_.installedClient.c_str(), engine->versions_.publishedClient.c_str());
  SendUsageReport(versions, 3200);

  if (!engine->packageMode_ && engine->releaseKeyPresent_) {
    // Fetched and checked with the launcher list, unless that stage was left out.
    SendUsageReport(kReportText, 3210);
    // Skipped when the launcher-list stage already verified the client list. FetchVerified reports
    // its own refusal, so a failure only ends the stage.
    if (engine->verified_.clientList.empty() &&
        !engine->FetchVerified(release_statement::Kind::kClientList, "Bin\\LauncherCfg\\ClientFileList.xml",
                               true, "", target, LM_CLIENT_LIST_FAILED))
      return;
    SendUsageReport(kReportText, 3219);
  } else if (!engine->packageMode_) {
    SendUsageReport(kReportText, 3210);
    // Zero means the download failed; the failure has already been logged by DownloadFile.
    if (engine->DownloadFile(url, "", "", "", target, true) == 0) {
      engine->SetLogText(kLogWindow, FormatTableText("DOWNLOADED_ERROR", UrlForLog(url)));
      engine->Send(LM_CLIENT_LIST_FAILED);
      // The chain ends here, so the log is closed and may be renamed to ".err".
      engine->CloseModuleLog();
      SendUsageReport(kReportText, 3211);
      return;
    }
    SendUsageReport(kReportText, 3219);
  }
  // The delta index is fetched only for server updates, before the downloader is started.
  if (!engine->packageMode_) engine->FetchDeltaIndex();
  engine->Send(LM_START_FETCHER);
}

void CUpdateModule::BuildDownloadListThread() {
  CUpdateModule* engine = Current();
  SendUsageReport(kReportText, 3220);
  const DownloadListHeader header{engine->baseUrl_, engine->windowText_, engine->logStamp_};
  // Compares the downloaded list with the installed client entries and writes
  // "TmpDownloadList.xml"; the verified bytes are used when a release key is present.
  const DownloadListOutcome outcome =
      BuildDownloadList(engine->patchTempPath_ + update_paths::kClientFileListName, engine->clientMap_,
                        header, engine->patchTempPath_ + update_paths::kDownloadListName,
                        engine->Verified(engine->verified_.clientList));
  using Result = DownloadListOutcome::Result;
  if (outcome.result != Result::kWritten) {
    if (outcome.result == Result::kListNotLoaded) SendUsageReport(kReportText, 3221);
    if (outcome.result == Result::kListHasNoRoot) SendUsageReport(kReportText, 3222);
    // Without a list the downloader is never told, so the window would wait
    // for ever: it gets the failure of the client list instead.
    engine->SetLog(kLogFile | kLogWindow, "%s",
                   outcome.result == Result::kWriteFailed ? "TmpDownloadList.xml could not be written"
                                                          : engine_texts::kClientListBad);
    engine->Send(LM_CLIENT_LIST_FAILED);
    engine->CloseModuleLog();
    return;
  }
  SendUsageReport(kReportText, 3229);
  // In package mode the update files are moved to where the downloader looks before it is told to
  // start.
  if (engine->packageMode_) engine->PlacePackagedFiles();
  // Stored for GetClientCount and GetClientBytes and read by NotifyDownloader.
  engine->clientCount_ = outcome.count;
  engine->clientBytes_ = static_cast<uint32_t>(outcome.totalBytes);
  engine->NotifyDownloader();
}

void CUpdateModule::PlacePackagedFiles() {
  FileEntryList downloads;
  // Reads back the list just written; if it cannot be read, nothing is moved and nothing is
  // logged.
  if (!ReadDownloadList(patchTempPath_ + update_paths::kDownloadListName, nullptr, &downloads)) return;
  const std::vector<PackagedFileMove> moves = PlanPackagedFileMoves(launcherFolder_, downloads);
  const size_t failed = ApplyPackagedFileMoves(moves);
  // Placed is the planned moves less the failed ones; for example, 10 moves with 2 failures log 8
  // placed.
  SetLog(kLogFile, "package: %u of %u files to update placed for the downloader, %u not placed",
         static_cast<unsigned>(moves.size() - failed), static_cast<unsigned>(downloads.size()),
         static_cast<unsigned>(failed));
}

void CUpdateModule::NotifyDownloader() {
  // The total counts the client bytes only.
  totalBytes_ = clientBytes_;
  LauncherLog(engine_texts::kClientFilesToUpdate, static_cast<int>(clientCount_), clientBytes_);
  LauncherLog(engine_texts::kComparisonServer, UrlForLog(baseUrl_).c_str());
  const platform::WindowHandle fetcher = platform::FindWindow(nullptr, fetcher::kWindowTitle);
  // When no downloader window has the title, no message is sent and nothing reports it.
  if (fetcher != 0) platform::SendMessage(fetcher, FM_START_DOWNLOAD, 0, 0);
}
