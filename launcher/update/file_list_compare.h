// Deciding what to fetch: the comparison of a published list with an
// installed map, and the download list made from its result.
#pragma once

#include <cstdint>
#include <string>

#include "launcher/update/file_entry.h"
#include "launcher/update/file_list_reader.h"

// The published entries, in published order, whose lower-cased name is not
// in `installed` or whose MD5 text differs there (exact bytes). Sizes are
// not compared; installed entries the published list lacks play no part.
FileEntryList ChangedEntries(FileEntryList published, const FileEntryMap& installed);

// The same comparison for the published list at `path`, read straight from
// its document: only the changed entries are built.
ListReadResult ReadChangedEntries(const std::string& path, const FileEntryMap& installed,
                                  FileEntryList& changed, const std::string* text = nullptr);

// The entries as the download list names them (see DownloadName), with the
// published MD5 text and size.
FileEntryList DownloadEntries(FileEntryList changed);

// The sum of the entries' sizes.
uint64_t TotalSize(const FileEntryList& entries);
