/*
 * Reads an offline package's version file, which holds a source and a target version separated by
 * '|'. The file returns false only when it cannot be opened. A size outside 1 to
 * kMaxVersionFileBytes, a failed read or a malformed text is logged, returns true and leaves both
 * outputs as they were.
 */
#include "launcher/update/manual_version.h"

#include <vector>

#include "launcher/update/string_table.h"
#include "launcher/update/update_log.h"
#include "launcher/update/update_texts.h"
#include "platform/fs.h"

namespace {

constexpr int64_t kMaxVersionFileBytes = 127;

// The text-mode read of the target system: each CR LF becomes LF.
std::string TextModeBytes(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    // A CR is dropped only when an LF follows it, so "a\r\nb" becomes "a\nb" while a lone CR is
    // kept.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  return text;
}

}  // namespace

bool SplitManualVersion(const std::string& text, _tstringA& sourceVersion, _tstringA& targetVersion) {
  const std::vector<_tstringA> fields = _tstringA(text).Split('|');
  // Any split that does not give exactly two fields leaves both outputs unchanged.
  if (fields.size() != 2) return false;
  sourceVersion = fields[0];
  targetVersion = fields[1];
  return true;
}

bool ReadManualVersion(const std::string& path, _tstringA& sourceVersion, _tstringA& targetVersion) {
  platform::fs::File file;
  if (!file.Open(path, platform::fs::File::Mode::Read)) {
    UpdateLogText(kUpdateLogFile, FormatTableText("FILE_NOT_FIND", path));
    return false;
  }
  const int64_t size = file.Size();
  // Empty or oversized files are logged but still return true, because only a failure to open
  // counts as failure here.
  if (size < 1 || size > kMaxVersionFileBytes) {
    UpdateLog(kUpdateLogFile, "ReadManualVersion(\"%s\"): size %lld out of range, not read", path.c_str(),
              static_cast<long long>(size));
    return true;
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!file.ReadExact(&bytes[0], bytes.size())) {
    UpdateLog(kUpdateLogFile, "ReadManualVersion(\"%s\"): read failed", path.c_str());
    return true;
  }
  if (!SplitManualVersion(TextModeBytes(bytes), sourceVersion, targetVersion))
    UpdateLogText(kUpdateLogFile, update_texts::kManualVersionBad);
  return true;
}
