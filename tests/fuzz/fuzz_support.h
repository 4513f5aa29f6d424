// What every harness shares: a private scratch folder that is the working
// directory while an input runs, and logs that swallow their lines so that
// millions of inputs leave no diary behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz_support {

// Called first in each LLVMFuzzerTestOneInput. Creates (once) the scratch
// folder under $TMPDIR, makes its innermost level the working directory and
// empties it, so each input starts from nothing. The working directory sits
// three levels below the scratch root: a relative path that climbs out of it
// still lands inside the scratch folder, where EscapedWrites() sees it.
void FreshWorkFolder();

// True when anything was written next to the working directory or above it
// inside the scratch folder since the last FreshWorkFolder().
bool EscapedWrites();

// Writes bytes to a native path relative to the working directory.
void WriteNative(const std::string& relativePath, const std::string& bytes);

// The bytes of a native path, empty when it cannot be read.
std::string ReadNative(const std::string& relativePath);

inline std::string Bytes(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz_support
