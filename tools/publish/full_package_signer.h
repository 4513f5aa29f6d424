// Signs a full client package's content: the SHA-256 of every file below
// "Install/Tarn/" in "FullPackage.sha256" at the package's root, with its
// detached signature beside it, both packed with the files.
#pragma once

#include <string>
#include <vector>

#include "tools/publish/release_signer.h"

// `root` is the folder the archive is made from (it holds "Install"). Adds
// the two names to `names`, the archive's top-level entries.
bool WriteFullPackageContentList(const std::string& root, const ReleaseSigningKey& key,
                                 std::vector<std::string>& names, std::string& error);
