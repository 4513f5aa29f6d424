/*
 * Builds usage-report lines and sends them through a reporting library bound on first use.
 * SendUsageReport gathers the first adapter address and checks whether the OS reports version
 * 10.0. It then formats the line and passes it to the process-wide CUsageReportLibrary, whose Send
 * binds once and returns kDropped when there is no bound export.
 */
#include "common/usage_report.h"

#include <cstdio>

#include "common/adapter_address.h"
#include "platform/fs.h"
#include "platform/system_info.h"

std::string FormatUsageReportLine(const std::string& text, int code, const std::string& adapterAddress,
                                  bool windows10) {
  char prefix[1024];
  // Code 5 gives the prefix "~0~5~0~".
  std::snprintf(prefix, sizeof prefix, "~%u~%d~%d~", 0u, code, 0);
  std::string line = prefix + text + " [http]MAC=" + adapterAddress;
  if (windows10) line += "[Win10]";
  return line;
}

int CUsageReportLibrary::Send(const std::string& line) {
  // Bind runs only once, even when first reports arrive concurrently, so a failed load is never
  // retried.
  std::call_once(bindOnce_, [this] { Bind(); });
  return add_ ? add_(line.c_str()) : kDropped;
}

void CUsageReportLibrary::Bind() {
  if (!library_.Load(path_)) return;
  add_ = reinterpret_cast<AddFunction>(library_.Symbol("doAdd"));
}

std::string CUsageReportLibrary::DefaultPath() {
  std::string program = platform::fs::ProgramPath();
  size_t slash = program.find_last_of('\\');
  // With no backslash in the program path, the bare name is passed to the library loader.
  return slash == std::string::npos ? "tally.dll" : program.substr(0, slash + 1) + "tally.dll";
}

CUsageReportLibrary& CUsageReportLibrary::Instance() {
  static CUsageReportLibrary instance(DefaultPath());
  return instance;
}

void SendUsageReport(const std::string& text, int code) {
  char address[1000] = {};
  GetFirstMacAddress(address, sizeof address);
  uint32_t major = 0, minor = 0, build = 0;
  bool windows10 = ReadOsVersionNumbers(major, minor, build) && major == 10 && minor == 0;
  CUsageReportLibrary::Instance().Send(FormatUsageReportLine(text, code, address, windows10));
}

bool ReadOsVersionNumbers(uint32_t& major, uint32_t& minor, uint32_t& build) {
  if (!platform::QueryOsVersionNumbers(major, minor, build)) return false;
  // The build number keeps only its low 16 bits.
  build &= 0xFFFF;
  return true;
}
