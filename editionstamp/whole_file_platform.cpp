// The same two operations through the platform layer, for systems where the
// tool's POSIX file code (whole_file.cpp) does not apply.
#include "editionstamp/whole_file.h"
#include "platform/fs.h"
#include "platform/path.h"

namespace editionstamp {

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  const std::string file = platform::FromNativePath(path);
  std::string bytes;
  if (!platform::fs::IsFile(file) || !platform::fs::ReadWholeFile(file, bytes, maxBytes)) return std::nullopt;
  return bytes;
}

bool ReplaceFile(const std::string& path, const std::string& bytes) {
  return platform::fs::WriteFileAtomic(platform::FromNativePath(path), bytes);
}

}  // namespace editionstamp
