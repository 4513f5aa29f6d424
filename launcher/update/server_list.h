// The game's server list "config\\serverlist.ini": the launcher reads only
// its version tag "#ver:<number>", in the plain text or, failing that, in
// the text descrambled with scramble::kServerListKey.
#pragma once

#include <cstdint>
#include <string>

// The number after the first "#ver:" of a list's bytes (plain first, then
// descrambled); 0 when there is none.
int32_t ServerListVersionOf(const std::string& bytes);
// The same for a file; 0 when it cannot be read.
int32_t ReadServerListVersion(const std::string& path);
