#include "launcher/update/launcher_install.h"

#include "common/gbk_bytes.h"
#include "launcher/archive/update_file.h"
#include "launcher/update/update_paths.h"
#include "platform/fs.h"

namespace {

constexpr char kServerLauncherFolder[] = "bin\\";
constexpr char kCompressedSuffix[] = ".gz";

bool Fail(std::string* why, const char* reason) {
  if (why) *why = reason;
  return false;
}

}  // namespace

bool LauncherPathsOf(const std::string& name, LauncherEntryPaths& paths) {
  const std::string prefix = std::string(update_paths::kGameRootPrefix) + kServerLauncherFolder;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  std::string relative = name.substr(std::string(update_paths::kGameRootPrefix).size());
  // Only a trailing ".gz" is the compressed form's suffix; "a.gzip.dll" keeps its name.
  const size_t suffix = sizeof kCompressedSuffix - 1;
  if (relative.size() >= suffix && relative.compare(relative.size() - suffix, suffix, kCompressedSuffix) == 0)
    relative.resize(relative.size() - suffix);
  // A character's second byte may be 0x5C: only separators end folders.
  const size_t lastSeparator = LastGbkSeparator(relative);
  if (relative.size() <= sizeof kServerLauncherFolder - 1 || lastSeparator == relative.size() - 1)
    return false;
  paths.relative = relative;
  paths.folder = relative.substr(0, lastSeparator + 1);
  paths.targetName = relative.substr(sizeof kServerLauncherFolder - 1);
  return true;
}

bool InstallLauncherFile(const std::string& target, const std::string& stored, uint32_t uncompressedSize,
                         const std::string& gameRoot, std::string* why) {
  // The size is the download's own claim: bound it before allocating.
  if (uncompressedSize > kMaxLauncherFileSize || !PlausibleUncompressedSize(stored.size(), uncompressedSize))
    return Fail(why, "the stated size is not believable");
  std::string content;
  content.reserve(uncompressedSize);
  const InflateResult inflated = InflateExact(stored, uncompressedSize, [&](const char* data, size_t size) {
    content.append(data, size);
    return true;
  });
  if (inflated != InflateResult::kOk) return Fail(why, "the stream does not inflate to the stated size");
  // Names cannot leave the folder; a link already in it could.
  if (!platform::fs::StaysInside(target, gameRoot))
    return Fail(why, "the target lies outside the game folder");
  const size_t slash = LastGbkSeparator(target);
  if (slash != std::string::npos && slash > 0) platform::fs::CreateDirs(target.substr(0, slash));
  if (!platform::fs::WriteFileAtomic(target, content)) return Fail(why, "the file cannot be written");
  return true;
}
