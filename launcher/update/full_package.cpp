// The full client package: its download on the engine's own HTTP client, its
// unpacking by the external archiver, and the moves of its files into the
// client folder.
#include <vector>

#include "common/gbk_bytes.h"
#include "common/launcher_log.h"
#include "launcher/archive/seven_zip_extractor.h"
#include "launcher/archive/zip_entry_name.h"
#include "launcher/update/engine_texts.h"
#include "launcher/update/full_package_journal.h"
#include "launcher/update/full_package_manifest.h"
#include "launcher/update/full_package_plan.h"
#include "launcher/update/launcher_messages.h"
#include "launcher/update/release_signature.h"
#include "launcher/update/release_statement.h"
#include "launcher/update/update_module.h"
#include "launcher/update/update_paths.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/message_loop.h"

namespace fs = platform::fs;

namespace {

constexpr char kDownloadFolder[] = "Install\\";

uint32_t WholeMiB(uint64_t bytes) { return static_cast<uint32_t>(bytes / 1048576); }

}  // namespace

_tstringA CUpdateModule::FullPackageArchivePath() const {
  const std::string& source = fullPackageSource_;
  const size_t cut = source.find_last_of("\\/");
  const std::string name = cut == std::string::npos ? source : source.substr(cut + 1);
  // The last part comes from the layout's address: it must name one file in
  // the download folder.
  if (!FileIO::IsSafeZipEntryName(name) || name.find_first_of("\\/") != std::string::npos) return {};
  return launcherFolder_ + kDownloadFolder + name;
}

void CUpdateModule::StartFullPackage(const _tstringA& source) {
  transferStopped_ = false;
  lastFullProgress_ = UINT64_MAX;
  fullPackageSource_ = source;
  if (!StartStage(&CUpdateModule::FullPackageDownloadThread)) {
    LauncherLog("full package download not started");
    platform::SendMessage(window_, LM_FULL_PACKAGE_DOWNLOADED, 0, 0);
  }
}

void CUpdateModule::StopTransfer() {
  ftp_.Stop();
  if (transferStopped_.exchange(true)) return;
  http_.Stop();
}

void CUpdateModule::FullPackageProgress(uint64_t total, uint64_t done) {
  CUpdateModule* engine = Current();
  if (!engine) return;
  // A stop that came before the transfer began was cleared by its start.
  if (engine->transferStopped_) engine->http_.Stop();
  if (done > engine->fullPackageLimit_ || platform::UnixNow() > engine->fullPackageDeadline_) {
    engine->fullPackageOverrun_ = true;
    engine->http_.Stop();
  }
  const uint64_t posted = static_cast<uint64_t>(WholeMiB(done)) << 32 | WholeMiB(total);
  if (engine->lastFullProgress_.exchange(posted) == posted) return;
  // Sent, as the download's end is: a posted one may arrive after it (sent
  // messages go first on Windows) and put "downloading" over "unpacking".
  platform::SendMessage(engine->window_, LM_FULL_PACKAGE_PROGRESS, WholeMiB(done),
                        static_cast<platform::LParam>(WholeMiB(total)));
}

void CUpdateModule::FullPackageDownloadThread() {
  CUpdateModule* engine = Current();
  if (!engine) return;
  const platform::WindowHandle window = engine->window_;
  const std::string archive = engine->FullPackageArchivePath();
  if (archive.empty()) {
    LauncherLog("full package %s names no file", engine->fullPackageSource_.c_str());
    engine->Send(LM_FULL_PACKAGE_DOWNLOADED, 0);
    return;
  }
  fs::CreateDirs(archive.substr(0, LastGbkSeparator(archive)));

  uint32_t size = 0;
  // Signed: the statement beside the package says how large it is, and so
  // how long its download may take; the unpacking checks it in full.
  const FullPackageKey key = engine->ReadFullPackageKey();
  engine->fullPackageOverrun_ = false;
  engine->fullPackageDownloadRefusal_.clear();
  engine->fullPackageLimit_ = UINT64_MAX;
  engine->fullPackageDeadline_ = INT64_MAX;
  if (key.present) {
    const std::string statementPath = archive + update_paths::kFullPackageStatementSuffix;
    fs::DeleteFile(statementPath);
    engine->fullPackageLimit_ = release_statement::kMaxBytes;
    engine->fullPackageDeadline_ = platform::UnixNow() + kFullPackageGraceSeconds;
    const std::string statementUrl = engine->fullPackageSource_ + update_paths::kFullPackageStatementSuffix;
    engine->http_.Download(statementUrl.c_str(), statementPath.c_str(), &size, 0, 0, 0, 0);
    if (engine->transferStopped_) return;
    release_statement::Statement release;
    std::string why;
    if (engine->fullPackageOverrun_ || !engine->ReadFullPackageStatement(key, archive, release, why)) {
      // The unpacking refuses it and says why; nothing is fetched for it.
      LauncherLog("full package: %s; the package is not fetched",
                  engine->fullPackageOverrun_ ? "the release statement is too large" : why.c_str());
      engine->Send(LM_FULL_PACKAGE_DOWNLOADED, 1);
      return;
    }
    const uint64_t bytes = release.Find(release_statement::Kind::kFullPackage)->size;
    engine->fullPackageLimit_ = bytes;
    engine->fullPackageDeadline_ =
        platform::UnixNow() + kFullPackageGraceSeconds + static_cast<int64_t>(bytes / kFullPackageMinRate);
  }
  const int result =
      engine->http_.Download(engine->fullPackageSource_.c_str(), archive.c_str(), &size, 0, 0, 0, 0);
  if (engine->fullPackageOverrun_ && !engine->transferStopped_) {
    // Refused as the statement's: the unpacking says so without running.
    engine->fullPackageDownloadRefusal_ = "larger than its statement's " +
                                          std::to_string(engine->fullPackageLimit_.load()) +
                                          " bytes or slower than its deadline; its download was stopped";
    fs::DeleteFile(archive);
    fs::DeleteFile(archive + ".temp");  // the HTTP client's unfinished copy: nothing to resume
    engine->Send(LM_FULL_PACKAGE_DOWNLOADED, 1);
    return;
  }
  if (result == CHttpDownload::kDownloaded || result == CHttpDownload::kUpToDate) {
    if (engine->transferStopped_) return;
    if (result == CHttpDownload::kUpToDate) {
      // The size out-value has only 32 bits; a package of several GiB does not.
      const int64_t bytes = fs::FileSize(archive);
      const uint32_t mib = WholeMiB(bytes > 0 ? static_cast<uint64_t>(bytes) : size);
      platform::SendMessage(window, LM_FULL_PACKAGE_PROGRESS, mib, static_cast<platform::LParam>(mib));
    }
    engine->Send(LM_FULL_PACKAGE_DOWNLOADED, 1);
    return;
  }
  if (result == CHttpDownload::kFailed) {
    if (engine->transferStopped_) return;
    LauncherLog(engine_texts::kFullPackageDownloadFailed, engine->fullPackageSource_.c_str(), archive.c_str(),
                result);
  }
  engine->Send(LM_FULL_PACKAGE_DOWNLOADED, 0);
}

void CUpdateModule::FullPackageUnpackThread() {
  CUpdateModule* engine = Current();
  if (!engine) return;
  const platform::WindowHandle window = engine->window_;
  const std::string archive = engine->FullPackageArchivePath();
  platform::PostMessage(window, LM_PROGRESS_OVERLAY_ON, 0, 0);
  bool unpacked = !archive.empty() && engine->UnpackFullPackage(archive, engine->launcherFolder_);
  // The package brings its own lists and configuration: the check that
  // follows must compare those, not what was installed before.
  if (unpacked && !engine->ReadInstalled()) {
    LauncherLog("the unpacked client's lists or configuration cannot be read");
    unpacked = false;
  }
  // wParam 1: refused for its signature, which the window names.
  engine->Send(unpacked ? LM_UNZIP_DONE : LM_UNZIP_FAILED, !unpacked && engine->FullPackageRefused() ? 1 : 0);
  platform::PostMessage(window, LM_PROGRESS_OVERLAY_OFF, 0, 0);
}

bool CUpdateModule::UnpackFullPackage(const _tstringA& archive, const _tstringA& destination) {
  LauncherLog("UnZipFile:%s | %s", archive.c_str(), destination.c_str());
  fullPackageRefused_ = false;
  // Nothing unpacks an archive the statement does not name; it is not kept,
  // so the next start fetches it again.
  std::string why;
  if (!AcceptFullPackageArchive(archive, why)) {
    LauncherLog("release signature: full package: %s; nothing installed", why.c_str());
    fs::DeleteFile(archive);
    fs::DeleteFile(archive + update_paths::kFullPackageStatementSuffix);
    fullPackageRefused_ = true;
    return false;
  }
  // Every extraction starts from an empty folder: entries an earlier one
  // left (a refused or cut-off package) are no part of this package.
  const std::string extraction = destination + kDownloadFolder;
  fs::DeleteTree(extraction + SevenZipExtractor::kPayloadFolder);
  for (const std::string& name :
       {std::string(full_package_manifest::kName),
        std::string(full_package_manifest::kName) + release_signature::kSignatureSuffix,
        std::string(full_package_journal::kName)})
    fs::DeleteFile(extraction + name);
  SevenZipExtractor extractor;
  extractor.SetArchive(archive);  // a missing archive fails the start
  if (!extractor.SetOutputBase(destination)) {
    LauncherLog("UnZipFile: cannot create %s", destination.c_str());
    return false;
  }
  const int started = extractor.Start();
  if (started != 0) {
    LauncherLog("UnZipFile: %s not started (%d)", SevenZipExtractor::kProgram, started);
    return false;
  }
  if (!extractor.Wait(SevenZipExtractor::kInfinite)) {
    LauncherLog("UnZipFile: waiting for %s failed", SevenZipExtractor::kProgram);
    return false;
  }
  if (extractor.ExitCode() != 0) {
    LauncherLog("UnZipFile: %s ended with %d", SevenZipExtractor::kProgram, extractor.ExitCode());
    return false;
  }

  // From here a failure keeps the archive and what was unpacked, so the
  // next start need not download the package again.
  const FullPackagePlan plan =
      PlanFullPackageMoves(extractor.ExtractedFiles(), extractor.ExtractionFolder(), destination);
  std::vector<std::string> refused = plan.refused;
  for (const std::string& entry : extractor.Unlisted())
    refused.push_back(entry + ": a symbolic link or a name holding a backslash");
  if (plan.moves.empty() && refused.empty())
    refused.push_back(std::string("the package holds no file below ") + SevenZipExtractor::kPayloadFolder);
  if (!refused.empty()) {
    for (const std::string& why : refused) LauncherLog("UnZipFile: refused %s", why.c_str());
    extractor.SetCleanup(0);
    return false;
  }
  // A package that fails its signature is not kept: the next start fetches
  // it again.
  if (!AcceptFullPackage(extractor.ExtractionFolder(), extractor.ExtractedFiles())) {
    fs::DeleteFile(archive + update_paths::kFullPackageStatementSuffix);
    return false;
  }

  // Decided and written down before the first move: a failure or a kill
  // from here on is finished by the next start.
  std::vector<FullPackageMove> moves = plan.moves;
  const std::string program = modulePath_.substr(LastGbkSeparator(modulePath_) + 1);
  fullPackageNewLauncher_ = full_package_journal::Arrange(moves, destination, program);
  if (!full_package_journal::Write(extraction + full_package_journal::kName, moves) ||
      !full_package_journal::Apply(moves, destination)) {
    fullPackageNewLauncher_ = false;
    extractor.SetCleanup(0);
    return false;
  }
  // The archive goes with the extractor; its statement with it.
  fs::DeleteFile(archive + update_paths::kFullPackageStatementSuffix);
  LauncherLog("UnZipFile:End succeed");
  return true;
}
