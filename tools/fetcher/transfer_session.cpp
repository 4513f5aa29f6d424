#include "tools/fetcher/transfer_session.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "launcher/update/binary_delta.h"
#include "launcher/update/fetcher_contract.h"
#include "tools/fetcher/fetcher_log.h"

namespace {

// Network failures of one file, resumed each time, before it counts as failed.
constexpr int kTransferAttempts = 3;
// Whole fetches whose content fails the check before it is reported.
constexpr int kContentFetches = 2;

std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return out;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

struct TransferSession::Job {
  enum class State { kPending, kChecking, kTransferring, kVerifying, kApplying, kSettled };
  TransferSession* session = nullptr;
  const FetchItem* item = nullptr;
  const DeltaSource* delta = nullptr;  // fetched as this delta until it fails
  size_t index = 0;
  State state = State::kPending;
  uint64_t notBeforeMs = 0;
  int networkFailures = 0;
  int contentFetches = 0;
  uint64_t token = 0;    // the current check by the verify worker
  uint64_t counted = 0;  // bytes of this file the launcher has been told about
  // The current transfer.
  CURL* easy = nullptr;
  platform::fs::File file;
  uint64_t offset = 0;     // bytes already on disk when it started
  uint64_t held = 0;       // bytes on disk now
  uint64_t most = 0;       // bytes the list entry allows on disk
  bool begun = false;      // status seen and accepted
  bool refused = false;    // the server's answer is not the file
  bool overrun = false;    // the answer is longer than the entry allows
  bool misplaced = false;  // a resume answered from another first byte
  bool writeFailed = false;
  bool paused = false;
  bool http = false;
  long status = 0;

  // What the current transfer fetches, and where it grows.
  const std::string& Url() const { return delta ? delta->url : item->url; }
  const std::string& Part() const { return delta ? delta->part : item->part; }
};

TransferSession::TransferSession(const FetchList& list, Options options, Reporter& reporter,
                                 std::vector<std::optional<DeltaSource>> deltas, std::string launcherFolder)
    : list_(list),
      deltas_(std::move(deltas)),
      launcherFolder_(std::move(launcherFolder)),
      options_(options),
      reporter_(reporter),
      limit_(options.speedLimitBytes) {
  multi_ = curl_multi_init();
  if (multi_) {
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(options_.maxTransfers));
    curl_multi_setopt(multi_, CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(options_.maxTransfers));
  }
  for (size_t i = 0; i < list_.items.size(); ++i) {
    auto job = std::make_unique<Job>();
    job->session = this;
    job->item = &list_.items[i];
    job->index = i;
    if (i < deltas_.size() && deltas_[i]) job->delta = &*deltas_[i];
    jobs_.push_back(std::move(job));
    pending_.push_back(i);
  }
}

TransferSession::~TransferSession() {
  Teardown();
  for (CURL* easy : idle_) curl_easy_cleanup(easy);
  if (multi_) curl_multi_cleanup(multi_);
}

uint64_t TransferSession::NowMs() const {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void TransferSession::Stop() {
  stop_ = true;
  if (multi_) curl_multi_wakeup(multi_);
}

TransferSession::End TransferSession::Run() {
  if (!multi_) {
    FetcherLog("libcurl could not be set up");
    return End::kSomeFailed;
  }
  // One verifying thread per two cores: with the digests in lanes a thread
  // inflates faster than the transfers bring, and fewer threads give each
  // more memory, so more contents share the lanes.
  const size_t verifiers = std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
  verify_ = std::make_unique<VerifyWorker>([this] { curl_multi_wakeup(multi_); }, verifiers,
                                           options_.wholeVerifyBytes);
  size_t deltas = 0;
  for (const auto& job : jobs_) deltas += job->delta ? 1 : 0;
  if (deltas > 0) {
    // One builder per core, and what they hold together no more than one
    // delta may: a 32-bit process has room for that beside the transfers.
    deltaWorker_ = std::make_unique<DeltaWorker>(
        [this] { curl_multi_wakeup(multi_); }, launcherFolder_,
        std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4), binary_delta::kMaxDeltaSpan);
    FetcherLog("%zu of the files come as deltas from their installed contents", deltas);
  }
  FetcherLog("%zu files to fetch from %s, %zu at once, speed limit %llu bytes/s", jobs_.size(),
             list_.baseUrl.c_str(), options_.maxTransfers,
             static_cast<unsigned long long>(options_.speedLimitBytes));
  lastProgressMs_ = NowMs();
  meter_.Sample(0, lastProgressMs_);
  while (!stop_ && settled_ < jobs_.size()) {
    const uint64_t now = NowMs();
    StartReady(now);
    int running = 0;
    curl_multi_perform(multi_, &running);
    CURLMsg* msg;
    int left = 0;
    while ((msg = curl_multi_info_read(multi_, &left))) {
      if (msg->msg != CURLMSG_DONE) continue;
      Job* job = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&job));
      const CURLcode rc = msg->data.result;
      if (job) OnTransferDone(*job, rc);
    }
    for (const VerifyWorker::Outcome& outcome : verify_->TakeOutcomes()) OnVerified(outcome);
    if (deltaWorker_)
      for (const DeltaWorker::Outcome& outcome : deltaWorker_->TakeOutcomes()) OnApplied(outcome);
    SendProgress(NowMs(), false);
    if (stop_ || settled_ == jobs_.size()) break;
    Unpause(NowMs());
    // Sleep until curl, the next progress record, the speed limit or a retry wants the loop.
    long curlWait = -1;
    curl_multi_timeout(multi_, &curlWait);
    uint64_t wait = options_.progressIntervalMs;
    if (curlWait >= 0) wait = std::min<uint64_t>(wait, static_cast<uint64_t>(curlWait));
    if (anyPaused_) wait = std::min<uint64_t>(wait, std::max<uint64_t>(1, limit_.WaitMs(NowMs())));
    for (size_t i : pending_) {
      const uint64_t due = jobs_[i]->notBeforeMs;
      if (due > now) wait = std::min<uint64_t>(wait, due - now);
    }
    curl_multi_poll(multi_, nullptr, 0, static_cast<int>(wait), nullptr);
  }
  if (stop_) {
    Teardown();
    FetcherLog("stopped; partial files are kept for the next run");
    return End::kStopped;
  }
  SendProgress(NowMs(), true);
  if (verify_) verify_->Stop();
  if (deltaWorker_) deltaWorker_->Stop();
  FetcherLog("finished: %llu bytes received, %zu files (%llu bytes) built from deltas, %s",
             static_cast<unsigned long long>(received_), fromDeltas_,
             static_cast<unsigned long long>(deltaBytes_),
             anyFailed_ ? "some files failed" : "every file verified");
  return anyFailed_ ? End::kSomeFailed : End::kAllFetched;
}

void TransferSession::Teardown() {
  for (auto& job : jobs_) {
    if (!job->easy) continue;
    curl_multi_remove_handle(multi_, job->easy);
    curl_easy_cleanup(job->easy);
    job->easy = nullptr;
    job->file.Close();
  }
  if (verify_) verify_->Stop();
  if (deltaWorker_) deltaWorker_->Stop();
}

void TransferSession::StartReady(uint64_t now) {
  for (size_t k = 0; k < pending_.size() && active_ < options_.maxTransfers;) {
    Job& job = *jobs_[pending_[k]];
    const std::string target = Lower(job.item->target), part = Lower(job.item->part);
    if (job.notBeforeMs > now || busy_.count(target) || busy_.count(part)) {
      ++k;
      continue;
    }
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(k));
    busy_.insert(target);
    busy_.insert(part);
    ++active_;
    Start(job);
  }
}

void TransferSession::Start(Job& job) {
  if (platform::fs::IsFile(job.item->target)) {
    // Left by an earlier run: kept when its content checks out. A check
    // holds no transfer slot, so the verify threads get many files at once
    // to digest side by side.
    --active_;
    ++checking_;
    job.state = Job::State::kChecking;
    job.token = nextToken_++;
    verify_->CheckFile(job.token, job.item->md5, job.item->target);
    return;
  }
  // An earlier run that had given up the delta left the whole file growing.
  if (job.delta && platform::fs::IsFile(job.item->part) && !platform::fs::IsFile(job.delta->part))
    job.delta = nullptr;
  if (job.delta &&
      platform::fs::FileSize(job.delta->part) == static_cast<int64_t>(job.delta->entry.deltaSize)) {
    // Whole already (an earlier run fetched it, or a package brought it):
    // built without asking the server.
    --active_;
    job.state = Job::State::kApplying;
    job.token = nextToken_++;
    deltaWorker_->Apply(job.token, *job.delta, *job.item);
    return;
  }
  StartTransfer(job);
}

void TransferSession::StartTransfer(Job& job) {
  const FetchItem& item = *job.item;
  job.state = Job::State::kTransferring;
  job.begun = job.refused = job.overrun = job.misplaced = job.writeFailed = job.paused = job.http = false;
  job.status = 0;
  job.most = job.delta ? job.delta->entry.deltaSize : MostUpdateFileBytes(item.size);
  const std::string& part = job.Part();
  const std::string folder = FolderOf(part);
  if ((!folder.empty() && !platform::fs::CreateDirs(folder)) ||
      !job.file.Open(part, platform::fs::File::Mode::Create) || !job.file.SeekToEnd()) {
    FetcherLog("cannot write \"%s\"", part.c_str());
    job.file.Close();
    --active_;
    Settle(job, false, FM_FILE_FAILED);
    return;
  }
  job.offset = static_cast<uint64_t>(std::max<int64_t>(job.file.Tell(), 0));
  if (job.offset > job.most) {
    // Left by a server that did not stop: none of it is worth resuming.
    FetcherLog("\"%s\" holds %llu bytes, more than its entry allows; starting again", part.c_str(),
               static_cast<unsigned long long>(job.offset));
    job.file.Truncate(0);
    job.file.Seek(0);
    job.offset = 0;
  }
  job.held = job.offset;
  SetCounted(job, job.offset);
  reporter_.FileName(FM_FILE_STARTED, item.downloadName);
  if (job.offset > 0)
    FetcherLog("resuming \"%s\"%s at %llu", item.downloadName.c_str(), job.delta ? "'s delta" : "",
               static_cast<unsigned long long>(job.offset));

  CURL* easy = nullptr;
  if (!idle_.empty()) {
    easy = idle_.back();
    idle_.pop_back();
    curl_easy_reset(easy);
  } else {
    easy = curl_easy_init();
  }
  job.easy = easy;
  curl_easy_setopt(easy, CURLOPT_URL, job.Url().c_str());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &job);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TransferSession::WriteCallback);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &job);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 20L);
  // A stalled or dripping server is given up on, and so is one that takes
  // longer than the file's size allows.
  const TransferLimits limits =
      LimitsFor(options_.pace, job.most - job.offset, options_.speedLimitBytes, options_.maxTransfers);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(limits.minSpeedBytes));
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.minSpeedSeconds));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.timeoutMs));
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 128L * 1024);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, fetcher::kProgramName);
  curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(job.offset));
  if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
    FetcherLog("cannot start the transfer of \"%s\"", item.downloadName.c_str());
    job.easy = nullptr;
    idle_.push_back(easy);
    job.file.Close();
    --active_;
    Settle(job, false, FM_FILE_FAILED);
  }
}

size_t TransferSession::WriteCallback(char* data, size_t size, size_t count, void* opaque) {
  Job& job = *static_cast<Job*>(opaque);
  return job.session->Write(job, data, size * count);
}

bool TransferSession::StatusAcceptable(Job& job) {
  const char* scheme = nullptr;
  curl_easy_getinfo(job.easy, CURLINFO_SCHEME, &scheme);
  job.http = scheme && (scheme[0] == 'h' || scheme[0] == 'H');
  if (!job.http) return true;
  curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &job.status);
  return job.status == 200 || (job.status == 206 && job.offset > 0);
}

// Whether the answer continues the file where it stands and claims no more
// than the entry allows.
bool TransferSession::AnswerFits(Job& job) {
  if (job.http && job.status == 206) {
    // libcurl lets an answer without a first byte ("bytes */n") through.
    curl_header* range = nullptr;
    uint64_t start = 0;
    if (curl_easy_header(job.easy, "Content-Range", 0, CURLH_HEADER, -1, &range) != CURLHE_OK ||
        !ContentRangeStart(range->value, start) || start != job.offset) {
      FetcherLog("\"%s\": asked from byte %llu, answered with range \"%s\"", job.Url().c_str(),
                 static_cast<unsigned long long>(job.offset), range ? range->value : "");
      job.misplaced = true;
      return false;
    }
  }
  curl_off_t length = -1;
  curl_easy_getinfo(job.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (length >= 0 && job.offset + static_cast<uint64_t>(length) > job.most) {
    FetcherLog("\"%s\": %lld bytes announced, the entry allows %llu", job.Url().c_str(),
               static_cast<long long>(length), static_cast<unsigned long long>(job.most));
    job.overrun = true;
    return false;
  }
  return true;
}

size_t TransferSession::Write(Job& job, const char* data, size_t size) {
  if (stop_) return 0;
  if (!job.begun) {
    if (!StatusAcceptable(job)) {
      job.refused = true;
      return 0;
    }
    if (job.http && job.status == 200 && job.offset > 0) {
      // The whole file after all: start it again.
      job.file.Truncate(0);
      job.file.Seek(0);
      job.offset = job.held = 0;
      SetCounted(job, 0);
    }
    if (!AnswerFits(job)) return 0;
    job.begun = true;
  }
  const uint64_t now = NowMs();
  if (!limit_.MayTake(now)) {
    job.paused = anyPaused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (job.held + size > job.most) {
    FetcherLog("\"%s\": the answer goes on past the %llu bytes the entry allows", job.Url().c_str(),
               static_cast<unsigned long long>(job.most));
    job.overrun = true;
    return 0;
  }
  limit_.Take(size, now);
  if (!job.file.Write(data, size)) {
    job.writeFailed = true;
    return 0;
  }
  job.held += size;
  received_ += size;
  job.counted += size;
  Count(static_cast<int64_t>(size));
  return size;
}

void TransferSession::Unpause(uint64_t now) {
  if (!anyPaused_ || !limit_.MayTake(now)) return;
  anyPaused_ = false;
  for (auto& job : jobs_) {
    if (!job->paused || !job->easy) continue;
    job->paused = false;
    // May deliver the held bytes at once, and pause again.
    curl_easy_pause(job->easy, CURLPAUSE_CONT);
  }
}

void TransferSession::OnTransferDone(Job& job, int curlResult) {
  const FetchItem& item = *job.item;
  curl_multi_remove_handle(multi_, job.easy);
  if (!job.begun) StatusAcceptable(job);
  idle_.push_back(job.easy);
  job.easy = nullptr;
  job.paused = false;
  const bool closed = job.file.Close();
  const auto rc = static_cast<CURLcode>(curlResult);
  const std::string& part = job.Part();
  const std::string& url = job.Url();
  --active_;

  if (job.writeFailed || !closed) {
    FetcherLog("writing \"%s\" failed", part.c_str());
    Settle(job, false, FM_FILE_FAILED);
    return;
  }
  if (job.overrun) {
    // A server that sends more than the file will do so again: no retry, and
    // nothing of it is kept.
    platform::fs::DeleteFile(part);
    SetCounted(job, 0);
    if (job.delta) {
      FetchWhole(job, "the server sent more than the delta");
      return;
    }
    Settle(job, false, FM_FILE_FAILED);
    return;
  }
  if (rc == CURLE_OK && !job.refused &&
      (!job.http || job.status == 200 || job.status == 206 || (job.status == 416 && job.offset > 0))) {
    // Also without a body: an empty file, or (416) a partial file that is already whole.
    job.token = nextToken_++;
    if (job.delta) {
      job.state = Job::State::kApplying;
      deltaWorker_->Apply(job.token, *job.delta, item);
      return;
    }
    job.state = Job::State::kVerifying;
    verify_->CheckFile(job.token, item.md5, item.part);
    return;
  }
  if (job.refused || (job.http && job.status >= 400)) {
    FetcherLog("\"%s\": the server answered %ld", url.c_str(), job.status);
    if (job.offset == 0) platform::fs::DeleteFile(part);  // nothing of it to resume
    if (job.delta) {
      FetchWhole(job, "the server does not have it");
      return;
    }
    Settle(job, false, FM_FILE_FAILED);
    return;
  }
  if (rc == CURLE_RANGE_ERROR || job.misplaced) {
    FetcherLog("\"%s\": the server cannot resume; fetching it whole", url.c_str());
    platform::fs::DeleteFile(part);
    SetCounted(job, 0);
  }
  ++job.networkFailures;
  FetcherLog("\"%s\": %s (attempt %d of %d)", url.c_str(), curl_easy_strerror(rc), job.networkFailures,
             kTransferAttempts);
  if (job.networkFailures >= kTransferAttempts) {
    if (job.delta) {
      FetchWhole(job, "its transfers failed");
      return;
    }
    Settle(job, false, FM_FILE_FAILED);
    return;
  }
  Retry(job, 500u * static_cast<uint64_t>(job.networkFailures));
}

void TransferSession::FetchWhole(Job& job, const char* why) {
  FetcherLog("\"%s\": no delta (%s); fetching the whole file", job.item->downloadName.c_str(), why);
  platform::fs::DeleteFile(job.delta->part);
  SetCounted(job, 0);
  job.delta = nullptr;
  job.networkFailures = 0;
  Retry(job, 0);
}

void TransferSession::OnApplied(const DeltaWorker::Outcome& outcome) {
  Job* found = nullptr;
  for (auto& job : jobs_) {
    if (job->token == outcome.token && job->state == Job::State::kApplying) {
      found = job.get();
      break;
    }
  }
  if (!found) return;
  Job& job = *found;
  if (outcome.result != DeltaApplied::kOk) {
    FetchWhole(job, Describe(outcome.result));
    return;
  }
  platform::fs::DeleteFile(job.delta->part);
  FetcherLog("\"%s\" built from a delta of %u bytes", job.item->downloadName.c_str(),
             static_cast<unsigned>(job.delta->entry.deltaSize));
  ++fromDeltas_;
  deltaBytes_ += outcome.fileBytes;
  SetCounted(job, outcome.fileBytes);
  Settle(job, true, FM_MD5_OK);
}

void TransferSession::Retry(Job& job, uint64_t delayMs) {
  job.state = Job::State::kPending;
  job.notBeforeMs = NowMs() + delayMs;
  busy_.erase(Lower(job.item->target));
  busy_.erase(Lower(job.item->part));
  pending_.insert(pending_.begin(), job.index);
}

void TransferSession::OnVerified(const VerifyWorker::Outcome& outcome) {
  Job* found = nullptr;
  for (auto& job : jobs_) {
    if (job->token == outcome.token &&
        (job->state == Job::State::kChecking || job->state == Job::State::kVerifying)) {
      found = job.get();
      break;
    }
  }
  if (!found) return;
  Job& job = *found;
  const FetchItem& item = *job.item;
  const bool ok = outcome.result == UpdateFileVerifier::Result::kOk;
  if (job.state == Job::State::kChecking) {
    --checking_;
    if (ok) {
      FetcherLog("\"%s\" was already here and checks out", item.downloadName.c_str());
      SetCounted(job, outcome.fileBytes);
      Settle(job, true, FM_MD5_OK);
      return;
    }
    FetcherLog("\"%s\" was already here but %s; fetching it", item.downloadName.c_str(),
               UpdateFileVerifier::Describe(outcome.result));
    platform::fs::DeleteFile(item.target);
    // Fetched once a transfer slot is free.
    Retry(job, 0);
    return;
  }
  if (ok) {
    if (!platform::fs::MoveFile(item.part, item.target)) {
      FetcherLog("cannot move \"%s\" into place", item.part.c_str());
      Settle(job, false, FM_FILE_FAILED);
      return;
    }
    Settle(job, true, FM_MD5_OK);
    return;
  }
  ++job.contentFetches;
  FetcherLog("\"%s\": %s (content MD5 %s, list %s), fetch %d of %d", item.downloadName.c_str(),
             UpdateFileVerifier::Describe(outcome.result), outcome.contentMd5.c_str(), item.md5.c_str(),
             job.contentFetches, kContentFetches);
  // A bad file is never left where a good one would be; nor is it resumed.
  platform::fs::DeleteFile(item.part);
  SetCounted(job, 0);
  if (job.contentFetches >= kContentFetches) {
    Settle(job, false, FM_MD5_FAILED);
    return;
  }
  ++active_;
  StartTransfer(job);
}

void TransferSession::Settle(Job& job, bool ok, uint32_t report) {
  job.state = Job::State::kSettled;
  ++settled_;
  if (!ok) anyFailed_ = true;
  busy_.erase(Lower(job.item->target));
  busy_.erase(Lower(job.item->part));
  reporter_.FileName(report, job.item->downloadName);
}

void TransferSession::SetCounted(Job& job, uint64_t bytes) {
  if (bytes == job.counted) return;
  if (bytes > job.counted) {
    // Bytes found on disk: told apart from bytes received.
    fetcher::ProgressRecord record;
    record.bytesDownloaded = static_cast<uint32_t>(bytes - job.counted);
    record.noSpeed = true;
    reporter_.Progress(FM_BYTES, record);
    counted_ += bytes - job.counted;
  } else {
    Count(-static_cast<int64_t>(job.counted - bytes));
  }
  job.counted = bytes;
}

void TransferSession::Count(int64_t delta) {
  if (delta >= 0) {
    counted_ += static_cast<uint64_t>(delta);
  } else {
    counted_ -= static_cast<uint64_t>(-delta);
  }
  unreported_ += delta;
}

void TransferSession::SendProgress(uint64_t now, bool force) {
  if (!force && now - lastProgressMs_ < options_.progressIntervalMs) return;
  lastProgressMs_ = now;
  meter_.Sample(received_, now);
  if (unreported_ == 0 && (force || (active_ == 0 && checking_ == 0))) return;
  // The record's count is 32 bits, signed.
  do {
    const int64_t step = std::clamp<int64_t>(unreported_, INT32_MIN, INT32_MAX);
    fetcher::ProgressRecord record;
    record.bytesDownloaded = static_cast<uint32_t>(counted_);
    record.noSpeed = !meter_.Known();
    record.speedKBps = meter_.KiBPerSecond();
    record.bytesReceived = static_cast<int32_t>(step);
    reporter_.Progress(FM_FILE_PROGRESS, record);
    unreported_ -= step;
  } while (unreported_ != 0);
}
