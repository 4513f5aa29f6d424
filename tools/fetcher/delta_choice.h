// Which files of a download come as deltas: the decision, made before any
// transfer from the release's delta index and the installed client list.
// A file gets a delta when the index has one to its new content from the
// content the installed list records for it; whether the installed bytes
// still are that content is checked when the delta is applied.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "launcher/update/delta_index.h"
#include "launcher/update/file_entry.h"
#include "tools/fetcher/fetch_list.h"

struct DeltaSource {
  std::string listName;  // the installed entry the delta starts from
  delta_index::Entry entry;
  std::string url;
  std::string part;  // where the delta grows, beside the item's update file
};

// One choice per item of `list`, in its order; none where the file is
// fetched whole. `installed` is the installed client list (keys lower case).
std::vector<std::optional<DeltaSource>> ChooseDeltas(const FetchList& list, const delta_index::Index& index,
                                                     const FileEntryMap& installed);

// The same from the files the launcher leaves: the index at
// fetcher::kDeltaIndexPath and the installed client list, both below
// `launcherFolder`. No index (or none readable): every file whole. What was
// decided is logged in one line.
std::vector<std::optional<DeltaSource>> ChooseDeltasFromFiles(const FetchList& list,
                                                              const std::string& launcherFolder);
