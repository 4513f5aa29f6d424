// The download-list step: published client list against the installed
// client map, changed files into "TmpDownloadList.xml".
#pragma once

#include <cstdint>
#include <string>

#include "launcher/update/file_entry.h"
#include "launcher/update/file_list_writer.h"

struct DownloadListOutcome {
  enum class Result { kWritten, kListNotLoaded, kListHasNoRoot, kWriteFailed };
  Result result = Result::kListNotLoaded;
  uint32_t count = 0;       // "File" entries written
  uint64_t totalBytes = 0;  // sum of their published sizes
};

// Reads the published list at `publishedListPath`, compares it with
// `clientMap` and writes the changed files to `downloadListPath` (also when
// none changed). Nothing is written when the published list is unreadable.
// With `publishedText`, those bytes are the list (file_list_reader.h).
DownloadListOutcome BuildDownloadList(const std::string& publishedListPath, const FileEntryMap& clientMap,
                                      const DownloadListHeader& header, const std::string& downloadListPath,
                                      const std::string* publishedText = nullptr);
