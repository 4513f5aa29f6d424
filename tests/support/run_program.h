// Running the build's own programs from a test, on every system.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// The system's suffix for program files: ".exe" on Windows.
#ifdef _WIN32
inline constexpr const char* kProgramSuffix = ".exe";
#else
inline constexpr const char* kProgramSuffix = "";
#endif

// A program of the build, by its name without suffix ("xmltwin").
std::string BuiltProgram(const std::string& name);

struct ProgramRun {
  std::string output;  // standard output and standard error together
  int exitCode = -1;   // -1 when it did not run or did not exit by itself
};

// Runs the program (a native path) with these arguments in `folder` (the
// working folder when empty) through the system's shell, collecting what it
// prints. The environment is the test's own.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& folder = "");

}  // namespace testing_support
