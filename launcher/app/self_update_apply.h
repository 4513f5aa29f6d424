// Completing a self-replacement at start: a launcher started as
// "launcher.exe.new" puts itself in place of "launcher.exe" and starts it; a
// launcher started under its own name drops a ".new" copy of itself that is
// left over, or completes a replacement cut short.
#pragma once

#include <string>

enum class SelfUpdateOutcome {
  Continue,      // go on starting
  Restarted,     // the replaced program runs now; this process ends
  DeleteFailed,  // the old program could not be deleted (box shown); end
  CopyFailed,    // the copy over it failed (box shown); end
};

// The name of the program that a ".new" copy stands in for: the text before
// the first ".new"; empty when the name holds none.
std::string SelfUpdateTarget(const std::string& programFileName);

// The MD5 text the installed launcher list ("LauncherCfg\\LauncherFileList.xml"
// under `launcherFolder`) records for the program named `programFileName`;
// empty when it records none.
std::string InstalledProgramDigest(const std::string& launcherFolder, const std::string& programFileName);

// programFileName: the running program's file name (in the working
// directory, its folder); programPath: its full path; restartCommandLine:
// what the replaced program is started with; installedDigest: what the
// installed launcher list records for the program. A launcher started under
// its own name beside a ".new" copy with that digest restarts through the
// copy (Restarted), which completes the replacement.
SelfUpdateOutcome ApplyPendingSelfUpdate(const std::string& programFileName, const std::string& programPath,
                                         const std::string& restartCommandLine,
                                         const std::string& installedDigest = std::string());
