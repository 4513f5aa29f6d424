/*
 * Builds the download list. ReadChangedEntries compares the published list with the client map,
 * and each read failure maps to its own outcome with nothing written. Otherwise DownloadEntries
 * turns the changed entries into the files to fetch, and their count and size total are recorded
 * before WriteDownloadList writes them.
 */
#include "launcher/update/download_list_builder.h"

#include <utility>

#include "launcher/update/file_list_compare.h"
#include "launcher/update/file_list_reader.h"

DownloadListOutcome BuildDownloadList(const std::string& publishedListPath, const FileEntryMap& clientMap,
                                      const DownloadListHeader& header, const std::string& downloadListPath,
                                      const std::string* publishedText) {
  using Result = DownloadListOutcome::Result;
  DownloadListOutcome outcome;
  FileEntryList changed;
  switch (ReadChangedEntries(publishedListPath, clientMap, changed, publishedText)) {
    case ListReadResult::kNotLoaded:
      outcome.result = Result::kListNotLoaded;
      return outcome;
    case ListReadResult::kNoRoot:
      outcome.result = Result::kListHasNoRoot;
      return outcome;
    case ListReadResult::kRead:
      break;
  }
  const FileEntryList files = DownloadEntries(std::move(changed));
  // Count and bytes are set even when the write then fails.
  outcome.count = static_cast<uint32_t>(files.size());
  outcome.totalBytes = TotalSize(files);
  outcome.result =
      WriteDownloadList(downloadListPath, header, files) ? Result::kWritten : Result::kWriteFailed;
  return outcome;
}
