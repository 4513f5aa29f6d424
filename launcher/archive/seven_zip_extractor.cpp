/*
 * Runs the archiver as a child process on the set archive, extracting into the base folder's
 * "Install\\" subfolder, and after a zero exit walks the payload folder to sort what it wrote into
 * plain files and unlisted items. SetArchive, and optionally SetOutputBase, come before Start.
 * Wait records the exit code that both the listing and the destructor's clean-up depend on. A
 * failed start or wait leaves a nonzero code, so nothing is removed then.
 */
#include "launcher/archive/seven_zip_extractor.h"

#include <vector>

#include "common/gbk_bytes.h"
#include "platform/error.h"
#include "platform/fs.h"
#include "platform/path.h"

namespace fs = platform::fs;

namespace {

// Advances by GbkCharLength, so a backslash byte is tested only where a character begins.
bool HasSeparator(const std::string& name) {
  for (size_t i = 0; i < name.size(); i += GbkCharLength(name, i))
    if (name[i] == '\\') return true;
  return false;
}

}  // namespace

SevenZipExtractor::~SevenZipExtractor() {
  // Only a run that exited with 0 removes anything; the code is 1 until Wait succeeds, so an
  // unfinished or failed run keeps the archive and the folder.
  if (exitCode_ != 0) return;
  if ((cleanup_ & kDeleteArchive) && !archive_.empty()) fs::DeleteFile(archive_);
  if ((cleanup_ & kDeleteFolder) && !extractionFolder_.empty()) fs::DeleteTree(extractionFolder_);
}

bool SevenZipExtractor::SetArchive(const std::string& path) {
  if (!fs::IsFile(path)) return false;
  archive_ = path;
  return true;
}

bool SevenZipExtractor::SetOutputBase(const std::string& folder) {
  if (folder.empty()) return !base_.empty();
  if (!fs::CreateDirs(folder) || !fs::IsDirectory(folder)) return false;
  base_ = folder;
  // Ensures a trailing separator so that base_ + "Install\\" forms a path; e.g. "out" becomes
  // "out\\".
  if (base_.back() != '\\' && base_.back() != '/') base_ += '\\';
  return true;
}

int SevenZipExtractor::Start() {
  if (archive_.empty()) return kNoArchive;
  extractionFolder_ = base_ + "Install\\";
  // The archiver reads system paths; each is one argument, so blanks and
  // quotes in them need no quoting.
  const std::vector<std::string> args = {"x", platform::ToNativePath(archive_),
                                         "-o" + platform::ToNativePath(extractionFolder_), "-y"};
  if (process_.Start(kProgram, args, true)) return 0;
  const int error = platform::LastError();
  // A zero error would read as success from Start, so a distinct negative code stands in for an
  // unknown failure.
  exitCode_ = error != 0 ? error : kStartFailedUnknown;
  return exitCode_;
}

bool SevenZipExtractor::Wait(uint32_t milliseconds) {
  int code = 1;
  switch (process_.WaitForExit(milliseconds, &code)) {
    case platform::Process::Wait::Exited:
      break;
    case platform::Process::Wait::TimedOut:
      return false;
    case platform::Process::Wait::Failed:
      exitCode_ = 1;
      return false;
  }
  exitCode_ = code;
  if (exitCode_ == 0) ListFiles(extractionFolder_ + kPayloadFolder);
  return true;
}

void SevenZipExtractor::ListFiles(const std::string& folder) {
  std::vector<fs::DirEntry> entries;
  if (!fs::ListDir(folder, entries)) return;
  for (const fs::DirEntry& entry : entries) {
    const std::string path = folder + entry.name;
    // Links and backslash names are set apart and never descended into, so the walk stays inside
    // plain folders.
    if (entry.isLink || HasSeparator(entry.name)) {
      unlisted_.insert(path);
    } else if (entry.isDirectory) {
      ListFiles(path + "\\");
    } else {
      files_.insert(path);
    }
  }
}
