// Usage reports: one line per event, handed to the maker's reporting library
// "tally.dll" (export "doAdd"), loaded at run time from the launcher's folder.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/library.h"

// "~0~<code>~0~" + text + " [http]MAC=" + address, then "[Win10]" on
// Windows 10.
std::string FormatUsageReportLine(const std::string& text, int code, const std::string& adapterAddress,
                                  bool windows10);

// The binding to one reporting library, made by the first report and kept
// for the object's life. A missing library or export drops every report.
class CUsageReportLibrary {
 public:
  using AddFunction = int (*)(const char* line);
  static constexpr int kDropped = -100;

  explicit CUsageReportLibrary(std::string path) : path_(std::move(path)) {}
  CUsageReportLibrary(const CUsageReportLibrary&) = delete;
  CUsageReportLibrary& operator=(const CUsageReportLibrary&) = delete;

  // What "doAdd" returned, or kDropped.
  int Send(const std::string& line);

  // "tally.dll" in the folder of the running program.
  static std::string DefaultPath();
  // The process-wide binding, released at process exit.
  static CUsageReportLibrary& Instance();

 private:
  void Bind();

  std::string path_;
  std::once_flag bindOnce_;
  platform::Library library_;
  AddFunction add_ = nullptr;
};

void SendUsageReport(const std::string& text, int code);

// The kernel's version numbers, build cut to its low 16 bits.
bool ReadOsVersionNumbers(uint32_t& major, uint32_t& minor, uint32_t& build);
