/*
 * Stores a copy's entity tag, modification date and size in a small text file beside it and reads
 * them back, so that a later request can carry conditions. ReadValidators accepts the file only
 * while the copy exists with the recorded size and at least one value can still be sent.
 * SaveValidators drops the values that cannot be sent and removes the file when none remain.
 */
#include "launcher/transfer/copy_validators.h"

#include "platform/fs.h"

namespace {

constexpr char kSuffix[] = ".validators";
constexpr size_t kMaxValue = 256;
constexpr uint64_t kMaxFileBytes = 4096;
constexpr char kEtagKey[] = "etag ";
constexpr char kDateKey[] = "last-modified ";
constexpr char kSizeKey[] = "size ";

// A value can go back into a header unchanged only with at most 256 bytes and no control character
// or DEL.
bool Sendable(const std::string& value) {
  if (value.size() > kMaxValue) return false;
  for (unsigned char c : value) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// The key, including its trailing space, must open the line; the rest of the line is the value.
bool TakeLine(const std::string& line, const char* key, std::string& value) {
  const std::string prefix = key;
  if (line.compare(0, prefix.size(), prefix) != 0) return false;
  value = line.substr(prefix.size());
  return true;
}

// Copies are named as their downloads write them, with either separator.
std::string Backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace

std::string ValidatorsPath(const std::string& copyPath) { return Backslashed(copyPath) + kSuffix; }

std::optional<CopyValidators> ReadValidators(const std::string& copyPath) {
  std::string text;
  const std::string copy = Backslashed(copyPath);
  if (!platform::fs::IsFile(copy) ||
      !platform::fs::ReadWholeFile(ValidatorsPath(copyPath), text, kMaxFileBytes))
    return std::nullopt;
  CopyValidators validators;
  std::string size;
  for (size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // The first key that matches wins, and a repeated key overwrites the earlier value. Unknown
    // lines are ignored. A CR left before an LF stays in the value, which then fails Sendable or
    // the digit check.
    TakeLine(line, kEtagKey, validators.etag) || TakeLine(line, kDateKey, validators.lastModified) ||
        TakeLine(line, kSizeKey, size);
  }
  // At most 19 digits keeps the value below 2^64, whose maximum has 20 digits, so stoull cannot
  // throw. An empty or non-digit size rejects the file.
  if (size.empty() || size.size() > 19 || size.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  validators.size = std::stoull(size);
  const int64_t copySize = platform::fs::FileSize(copy);
  if (copySize < 0 || static_cast<uint64_t>(copySize) != validators.size) return std::nullopt;
  if (!Sendable(validators.etag) || !Sendable(validators.lastModified) || !validators.Any())
    return std::nullopt;
  return validators;
}

void SaveValidators(const std::string& copyPath, CopyValidators validators) {
  // Clearing a value that cannot be sent rather than refusing both keeps the other value usable.
  if (!Sendable(validators.etag)) validators.etag.clear();
  if (!Sendable(validators.lastModified)) validators.lastModified.clear();
  const std::string path = ValidatorsPath(copyPath);
  if (!validators.Any()) {
    platform::fs::DeleteFile(path);
    return;
  }
  // A copy without them is fetched whole next time, which is only slower.
  if (!platform::fs::WriteFileAtomic(path, kEtagKey + validators.etag + "\n" + kDateKey +
                                               validators.lastModified + "\n" + kSizeKey +
                                               std::to_string(validators.size) + "\n"))
    platform::fs::DeleteFile(path);
}

std::vector<std::string> ConditionHeaders(const CopyValidators& validators) {
  std::vector<std::string> headers;
  if (!validators.etag.empty()) headers.push_back("If-None-Match: " + validators.etag);
  if (!validators.lastModified.empty()) headers.push_back("If-Modified-Since: " + validators.lastModified);
  return headers;
}
