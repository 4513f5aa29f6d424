// The digest the verifier takes of update file contents. Every check goes
// through this one name, so a faster MD5 (one hashing several contents at
// once) replaces it here.
#pragma once

#include "tools/bulk_md5/bulk_md5.h"

using VerifyDigest = BulkMd5;
