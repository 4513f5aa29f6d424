// Runs the fetchurl front end as a real process and kills it part-way, for
// the tests that a later run resumes only the rest.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/fs.h"
#include "tests/support/test_paths.h"

namespace transfer_test {

inline std::string FetchurlPath() { return testing_support::BinDir() + "/fetchurl"; }

// Starts fetchurl on `url`, kills it once `out`.temp holds at least
// `minBytes` (or after 20 s), and returns the size of what it left.
inline int64_t FetchurlKilledAfter(const std::string& url, const std::string& out, int64_t minBytes) {
  const std::string fetchurl = FetchurlPath();
  const std::string temp = out + ".temp";
  pid_t pid = fork();
  if (pid == 0) {
    execl(fetchurl.c_str(), "fetchurl", "--quiet", url.c_str(), out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  uint32_t started = platform::TickCount();
  while (platform::fs::FileSize(temp) < minBytes && platform::TickCount() - started < 20000)
    platform::SleepMs(10);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return platform::fs::FileSize(temp);
}

}  // namespace transfer_test
