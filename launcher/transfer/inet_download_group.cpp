#include "launcher/transfer/inet_download_group.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>

#include "common/launcher_log.h"
#include "launcher/transfer/copy_validators.h"
#include "launcher/transfer/url_for_log.h"
#include "platform/fs.h"

namespace {

using Clock = std::chrono::steady_clock;

// The longest single wait for activity, so that the deadline is looked at.
constexpr long kPollMs = 1000;

}  // namespace

std::vector<int> CINetDownLoadGroup::Download(const std::vector<Item>& items,
                                              const FinishedCallback& finished) {
  std::vector<int> results(items.size(), CINetDownLoad::kTransferFailed);
  std::vector<CINetDownLoad> downloads(items.size());  // never moved: the library holds their addresses
  std::vector<CURL*> running(items.size(), nullptr);
  std::vector<size_t> indices(items.size());
  const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs_);

  auto end = [&](size_t i, int result) {
    results[i] = result;
    if (finished) finished(i, result);
  };

  CURLM* multi = curl_multi_init();
  if (!multi) LauncherLog("CINetDownLoadGroup: curl_multi_init failed for %zu downloads", items.size());
  if (multi) curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxHostConnections);
  // The copies kept, whose files are asked for only if they changed.
  std::vector<bool> conditional(items.size(), false);
  for (size_t i = 0; i < items.size(); ++i) {
    CINetDownLoad& download = downloads[i];
    download.Init();
    download.SetMaxSize(items[i].maxSize);
    download.SetTimeLimits(transferTimeoutMs_, waitMs_);
    download.StartUrl(items[i].url.c_str());
    if (items[i].revalidate) {
      if (const auto validators = ReadValidators(items[i].localPath)) {
        download.requestHeaders_ = ConditionHeaders(*validators);
        conditional[i] = true;
      }
    }
    indices[i] = i;
    CURL* easy = multi ? static_cast<CURL*>(download.BeginTransfer()) : nullptr;
    if (easy && curl_easy_setopt(easy, CURLOPT_PRIVATE, &indices[i]) == CURLE_OK &&
        curl_multi_add_handle(multi, easy) == CURLM_OK) {
      running[i] = easy;
      continue;
    }
    if (easy) download.EndTransfer(easy, CURLE_FAILED_INIT, false);
    end(i, download.Finish(items[i].localPath.c_str(), nullptr));
  }

  if (multi) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      multi_ = multi;
    }
    int active = static_cast<int>(std::count_if(running.begin(), running.end(), [](CURL* e) { return e; }));
    while (active > 0 && !stopped_) {
      if (curl_multi_perform(multi, &active) != CURLM_OK) break;
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;  // the message dies with its handle
        void* index = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &index);
        const size_t i = *static_cast<size_t*>(index);
        curl_multi_remove_handle(multi, easy);
        running[i] = nullptr;
        downloads[i].EndTransfer(easy, result, false);
        end(i, Complete(items[i], downloads[i], conditional[i]));
      }
      const auto now = Clock::now();
      if (active == 0 || now >= deadline) break;
      const long leftMs = static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1);
      if (curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min(kPollMs, leftMs)), nullptr) !=
          CURLM_OK)
        break;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      multi_ = nullptr;
    }
  }

  // What is still running was cut off: nothing of it is written.
  for (size_t i = 0; i < items.size(); ++i) {
    if (!running[i]) continue;
    curl_multi_remove_handle(multi, running[i]);
    downloads[i].EndTransfer(running[i], CURLE_ABORTED_BY_CALLBACK, true);
    const std::string url = UrlForLog(downloads[i].url_);
    if (stopped_)
      LauncherLog("CINetDownLoad: %s stopped", url.c_str());
    else
      LauncherLog("CINetDownLoad: %s did not finish within %u ms", url.c_str(), waitMs_);
    end(i, CINetDownLoad::kTimedOut);
  }
  if (multi) curl_multi_cleanup(multi);
  return results;
}

int CINetDownLoadGroup::Complete(const Item& item, CINetDownLoad& download, bool conditional) {
  constexpr uint32_t kNotModified = 304;
  if (conditional && download.LastAnswer() == kNotModified) return CINetDownLoad::kOk;
  // The copy is about to be replaced: validators of the old one must not
  // outlive it, should the writing be cut off.
  constexpr uint32_t kOk = 200;
  if (item.revalidate && download.LastAnswer() == kOk)
    platform::fs::DeleteFile(ValidatorsPath(item.localPath));
  uint32_t size = 0;
  const int result = download.Finish(item.localPath.c_str(), &size);
  if (item.revalidate && result == CINetDownLoad::kOk && !download.tooLarge_) {
    CopyValidators validators = download.answered_;
    validators.size = size;
    SaveValidators(item.localPath, validators);
  }
  return result;
}

void CINetDownLoadGroup::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
  if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}
