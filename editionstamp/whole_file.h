// Whole-file reading and writing for the tool's two documents.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace editionstamp {

// The bytes of a regular file of at most maxBytes; nothing otherwise.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes);

// Writes a temporary file beside the target (through a symbolic link, beside
// the file it names) and renames it over the target, so that an interrupted
// run leaves either the old or the new document, never half of one. The
// target's permissions and owner are kept.
bool ReplaceFile(const std::string& path, const std::string& bytes);

}  // namespace editionstamp
