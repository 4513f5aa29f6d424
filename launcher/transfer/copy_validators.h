// What a server said of a file the launcher keeps a copy of (its entity tag
// and modification date), kept beside the copy as "<copy>.validators", so
// that fetching it again costs a header while it has not changed: the next
// request asks for it only if it changed, and a 304 answer keeps the copy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CopyValidators {
  std::string etag;          // as the server sent it, quotes included
  std::string lastModified;  // the server's own date text
  uint64_t size = 0;         // of the copy they describe
  bool Any() const { return !etag.empty() || !lastModified.empty(); }
};

std::string ValidatorsPath(const std::string& copyPath);

// The validators of the copy at `copyPath`, only while the copy is there
// with the size they were written for.
std::optional<CopyValidators> ReadValidators(const std::string& copyPath);

// Writes them beside the copy (or removes any, when the server gave none).
// A value a server sent that could not go back into a header as it is
// (control characters, more than 256 bytes) is left out.
void SaveValidators(const std::string& copyPath, CopyValidators validators);

// The request's conditions: "If-None-Match" and "If-Modified-Since" lines.
std::vector<std::string> ConditionHeaders(const CopyValidators& validators);
