// Starting programs and waiting for them. Arguments travel as a vector
// straight to the program, never through a shell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The program file that a name stands for, as a native path; empty when none.
// A launcher path relative to the working folder is used as given when it
// exists; a name ending in ".exe" that does not exists falls back to the same
// name without the suffix, and "7z.exe" then to the system's 7z program.
std::string ResolveProgram(const std::string& program);

class Process {
 public:
  enum class Wait { Exited, TimedOut, Failed };

  Process() = default;
  ~Process();  // the program keeps running; its end is collected in the background
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;

  // Starts the program (see ResolveProgram) in the current working folder
  // with these arguments (not counting the program itself), inheriting no
  // descriptors but standard output and error; standard input is empty.
  // hidden asks for no visible window, which programs here never open
  // unasked. False when it cannot be started (reason in LastError()).
  bool Start(const std::string& program, const std::vector<std::string>& args, bool hidden = true);

  bool IsStarted() const { return pid_ > 0; }
  int Id() const { return pid_; }
  // Waits at most timeoutMs for the program to end. Exited: *exitCode holds
  // its code (128 + the signal when a signal ended it).
  Wait WaitForExit(uint32_t timeoutMs, int* exitCode);
  // Ends the program at once (it is still to be waited for).
  bool Kill();

 private:
  void Close();
  int pid_ = -1;
  int pidfd_ = -1;
  bool reaped_ = false;
  int exitCode_ = 0;
};

// Splits a command-line text into arguments by the target system's rules:
// blanks separate, double quotes group, backslashes escape a quote.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

}  // namespace platform
