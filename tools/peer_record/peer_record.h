// The record a test peer keeps of what it saw: one line per event, flushed at
// once so a test can read it while the peer runs.
#pragma once

#include <cstddef>
#include <string>

namespace peer {

// Appends to `path`; no record when it is null, empty or cannot be opened.
void OpenRecord(const char* path);
void Record(const std::string& line);
// Bytes as lower-case hexadecimal pairs.
std::string Hex(const void* data, size_t size);

}  // namespace peer
