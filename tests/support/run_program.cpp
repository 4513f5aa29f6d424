#include "tests/support/run_program.h"

#include <cstdlib>
#include <filesystem>

#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace testing_support {
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// cmd.exe takes a double-quoted word whole; no argument here holds a quote.
std::string Quoted(const std::string& word) { return "\"" + word + "\""; }
std::string NativeSeparators(const std::string& path) { return fs::u8path(path).make_preferred().u8string(); }
#else
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
std::string NativeSeparators(const std::string& path) { return path; }
#endif

}  // namespace

std::string BuiltProgram(const std::string& name) { return BinDir() + "/" + name + kProgramSuffix; }

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& folder) {
  // The output goes to a file outside the folder, which a test may list.
  TempDir outputDir;
  const std::string output = NativeSeparators(outputDir / "output.txt");
  std::string command;
#ifdef _WIN32
  // A command that began with a quote would lose its first and last quote.
  if (!folder.empty())
    command = "cd /d " + Quoted(NativeSeparators(folder)) + " && ";
  else
    command = "cd . && ";
#else
  if (!folder.empty()) command = "cd " + Quoted(folder) + " && ";
#endif
  command += Quoted(NativeSeparators(program));
  for (const std::string& arg : args) command += " " + Quoted(arg);
  command += " >" + Quoted(output) + " 2>&1";
  ProgramRun run;
#ifdef _WIN32
  // The narrow call would read the UTF-8 text in the system's code page.
  const int status = _wsystem(fs::u8path(command).wstring().c_str());
  run.exitCode = status;
#else
  const int status = std::system(command.c_str());
  run.exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  run.output = ReadFile(output);
  return run;
}

}  // namespace testing_support
