// Runs the real tool in a fresh folder and collects what it prints. On Linux
// libfaketime sets its clock from outside, to the day given; Windows has no
// such wrapper and the tool reads the real clock there.
#pragma once

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "tests/support/env_var.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace editionstamp_test {

#ifdef _WIN32
inline constexpr bool kClockCanBeSet = false;
#else
inline constexpr bool kClockCanBeSet = true;
#endif

inline const std::string kTool = testing_support::BuiltProgram("editionstamp");
inline const char* const kDay = "2016-11-09 12:00:00";

// The day the tool stamps for kDay: the real local day where the clock
// cannot be set.
inline std::string StampedDay() {
  if (kClockCanBeSet) return "2016.11.09";
  std::time_t now = std::time(nullptr);
  char text[16] = {};
  std::strftime(text, sizeof text, "%Y.%m.%d", std::localtime(&now));
  return text;
}

inline testing_support::ProgramRun RunTool(const testing_support::TempDir& dir,
                                           const std::string& date = kDay, const std::string& tz = "") {
  std::unique_ptr<testing_support::ScopedEnvVar> zone;
  if (!tz.empty()) zone = std::make_unique<testing_support::ScopedEnvVar>("TZ", tz);
  if (!kClockCanBeSet) return testing_support::RunProgram(kTool, {}, dir.path());
  // A sanitizer build must accept libfaketime being preloaded before it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  testing_support::ScopedEnvVar asanOptions(
      "ASAN_OPTIONS", std::string(asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0");
  return testing_support::RunProgram("faketime", {date, kTool}, dir.path());
}

// Names in the folder: a run must leave no temporary file behind.
inline std::set<std::string> Listing(const testing_support::TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(dir.path())))
    names.insert(entry.path().filename().u8string());
  return names;
}

inline std::string UpdateCfg(const std::string& versionBody) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n  <Version>\n" + versionBody +
         "  </Version>\n  <InternetUpdate>\n    <Netcom><UpdateInfoURL>http://a/</UpdateInfoURL></Netcom>\n"
         "    <Telecom><UpdateInfoURL>http://b/</UpdateInfoURL></Telecom>\n  </InternetUpdate>\n</Root>\n";
}

inline const std::string kEdition = "<Edition>\n  <Number>2</Number>\n  <InnerVer>7</InnerVer>\n</Edition>\n";

}  // namespace editionstamp_test
