#include "launcher/archive/loose_file_writer.h"

#include "common/gbk_bytes.h"
#include "launcher/archive/archive_texts.h"
#include "platform/fs.h"

namespace fs = platform::fs;

namespace {

constexpr char kPartSuffix[] = ".~part";
// Targets are relative to the working folder, the client's program folder;
// the game folder is its parent.
constexpr char kGameRoot[] = "..\\";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool IsSafeLooseTarget(const std::string& target) {
  if (target.empty() || IsSeparator(target[0]) || target.find(':') != std::string::npos) return false;
  size_t start = 0;
  for (size_t i = 0; i <= target.size(); ++i) {
    if (i < target.size() && !IsSeparator(target[i])) continue;
    if (target.compare(start, i - start, "..") == 0 && i - start == 2) return false;
    start = i + 1;
  }
  return true;
}

std::string LoosePartName(const std::string& target) { return target + kPartSuffix; }

bool WriteLooseFile(const std::string& target, const UpdateFile& file,
                    const std::function<void(const std::string&)>& report) {
  if (!PlausibleUncompressedSize(file.stored.size(), file.uncompressedSize)) {
    report(archive_text::kAllocFailed);
    return false;
  }
  // Names cannot leave the folder; a link already in it could.
  if (!fs::StaysInside(target, kGameRoot)) {
    report(archive_text::kTargetPathWrong);
    return false;
  }
  size_t slash = LastGbkSeparator(target);
  if (slash != std::string::npos) {
    std::string folder = target.substr(0, slash + 1);
    // Every missing level: a release may add a folder inside a new folder.
    if (!fs::IsDirectory(folder)) fs::CreateDirs(folder);
  }
  std::string part = LoosePartName(target);
  fs::File out;
  if (!out.Open(part, fs::File::Mode::Write)) {
    report(archive_text::kOpenFailed);
    return false;
  }
  InflateResult inflated =
      InflateExact(file.stored, file.uncompressedSize,
                   [&out](const char* data, size_t size) { return out.Write(data, size); });
  bool closed = out.Close();
  if (inflated == InflateResult::kOk && closed && fs::MoveFile(part, target)) return true;
  fs::DeleteFile(part);
  report(inflated == InflateResult::kBadStream ? archive_text::kDecompressFailed
                                               : archive_text::kWriteFailed);
  return false;
}
