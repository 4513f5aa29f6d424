// Deciding what to fetch: the comparison of a published list with an
// installed map, and the download list made from its result.
#pragma once

#include <cstdint>

#include "launcher/update/file_entry.h"

// The published entries, in published order, whose lower-cased name is not
// in `installed` or whose MD5 text differs there (exact bytes). Sizes are
// not compared; installed entries the published list lacks play no part.
FileEntryList ChangedEntries(FileEntryList published, const FileEntryMap& installed);

// The entries as the download list names them (see DownloadName), with the
// published MD5 text and size.
FileEntryList DownloadEntries(FileEntryList changed);

// The sum of the entries' sizes.
uint64_t TotalSize(const FileEntryList& entries);
