// Starting programs and waiting for them. Arguments never pass through a
// shell: on POSIX they travel as a vector to execv; on Windows they are
// quoted into one command line that the program's start-up code splits back
// by the rules of SplitCommandLine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The program file that a name stands for, as a native path; empty when none.
// A launcher path relative to the working folder is used as given when it
// exists. A name ending in ".exe" that does not exist: on POSIX the same name
// without the suffix; "7z.exe" then the 7z program on PATH (POSIX) or on the
// search path and in the 7-Zip folders of Program Files (Windows).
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
  // with these arguments (not counting the program itself). POSIX: it
  // inherits no descriptors but standard output and error; standard input
  // is empty. Windows: it inherits no handle; hidden starts it with the
  // hidden show state and without a console. False when it cannot be
  // started (reason in LastError()).
  bool Start(const std::string& program, const std::vector<std::string>& args, bool hidden = true);

  bool IsStarted() const { return pid_ > 0; }
  int Id() const { return pid_; }
  // Waits at most timeoutMs for the program to end. Exited: *exitCode holds
  // its code (128 + the signal when a signal ended it; 128 + 9 after Kill
  // on every system).
  Wait WaitForExit(uint32_t timeoutMs, int* exitCode);
  // Ends the program at once (it is still to be waited for).
  bool Kill();

 private:
  void Close();
  int pid_ = -1;
  intptr_t handle_ = -1;  // POSIX: a pidfd, or -1; Windows: the process HANDLE
  bool reaped_ = false;
  int exitCode_ = 0;
};

// Splits a command-line text into arguments by the target system's rules:
// blanks separate, double quotes group, backslashes escape a quote.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// The inverse: one command line that SplitCommandLine splits back into these
// arguments. An argument is quoted only when it is empty or holds a blank or
// a quote.
std::string JoinCommandLine(const std::vector<std::string>& args);

}  // namespace platform
