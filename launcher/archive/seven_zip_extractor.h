// Unpacks an archive with the external archiver "7z.exe" (on this system the
// working folder's "7z.exe" when it is executable, else the system's 7z) as a
// child process, lists what it wrote below "Install\\Tarn\\", and on
// destruction removes the archive and the extraction folder after a run that
// succeeded. Arguments go to the archiver as a vector, never through a shell.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "platform/process.h"

class SevenZipExtractor {
 public:
  // Clean-up flags: what the destructor removes after a successful run.
  static constexpr int kDeleteArchive = 1;
  static constexpr int kDeleteFolder = 2;
  // Start's result for an archive that was never set.
  static constexpr int kNoArchive = -10;
  // Start's result for a failed start that left no error code.
  static constexpr int kStartFailedUnknown = -1000;
  static constexpr uint32_t kInfinite = UINT32_MAX;

  SevenZipExtractor() = default;
  ~SevenZipExtractor();
  SevenZipExtractor(const SevenZipExtractor&) = delete;
  SevenZipExtractor& operator=(const SevenZipExtractor&) = delete;

  // Only an existing regular file is taken.
  bool SetArchive(const std::string& path);
  // Creates the folder with every missing level; an empty folder keeps the
  // current one.
  bool SetOutputBase(const std::string& folder);
  // 0 when the archiver runs; kNoArchive, or the start's error code.
  int Start();
  // True when the archiver ended within the time. Only exit code 0 lists the
  // extracted files.
  bool Wait(uint32_t milliseconds);

  // Regular files below the extraction folder's "Install\\Tarn\\", as
  // launcher paths beginning with ExtractionFolder().
  const std::set<std::string>& ExtractedFiles() const { return files_; }
  // What the archive made there that is no plain file or folder of a
  // launcher path: symbolic links (never followed) and names holding a
  // backslash (one name here, a path on the target system).
  const std::set<std::string>& Unlisted() const { return unlisted_; }
  const std::string& ExtractionFolder() const { return extractionFolder_; }
  // The archiver's exit code after Wait; 1 before.
  int ExitCode() const { return exitCode_; }
  // A caller that could not use the files keeps them for the next attempt.
  void SetCleanup(int flags) { cleanup_ = flags; }

  // The archiver's name and the folder of the archive's files inside the
  // extraction folder.
  static constexpr char kProgram[] = "7z.exe";
  static constexpr char kPayloadFolder[] = "Install\\Tarn\\";

 private:
  void ListFiles(const std::string& folder);

  int cleanup_ = kDeleteArchive | kDeleteFolder;
  std::string archive_;
  std::string base_ = "bundlepack\\";
  std::string extractionFolder_;
  std::set<std::string> files_;
  std::set<std::string> unlisted_;
  int exitCode_ = 1;
  platform::Process process_;
};
