// The launcher's command line: the launch mode, the channel tag and the
// arguments kept for a restart, and the restart command line built from them.
#pragma once

#include <string>
#include <vector>

enum LaunchMode { kLaunchNormal = 0, kLaunchCheckVersion = 1, kLaunchUpdateByPlatform = 2 };

struct CommandLine {
  int launchMode = kLaunchNormal;
  // Every argument after the program name except "--pelmo" and channel tags,
  // in the case in which it was given.
  std::vector<std::string> arguments;
  // The last lower-cased argument containing "[[" (empty if none).
  std::string channelTag;
  // A "[[" argument was given: wait for the game client's window to close.
  bool waitForClient = false;
  // Tags refused because they would reach outside the program folder.
  std::vector<std::string> refusedTags;
  // "-repair": verify the installed files and fetch the damaged ones. Kept
  // out of `arguments` (the game is not told); a restart passes it on.
  bool repair = false;
};

// argv[0] is the program and takes no part.
CommandLine ParseCommandLine(const std::vector<std::string>& argv);

// A package path: a Windows absolute path (":\\") or a native absolute one.
bool IsPathArgument(const std::string& argument);
// The first stored argument that is a path (empty if none).
std::string FirstPathArgument(const std::vector<std::string>& arguments);
// The stored arguments that are not paths, joined by single blanks.
std::string OtherArguments(const std::vector<std::string>& arguments);
// "-checkversion", "-updatebyplatform" or empty for the normal mode; with
// `repair`, followed by the repair option.
std::string ModeOption(int launchMode, bool repair = false);

// " path others mode", each part with its blank only when not empty. A part
// holding a blank is quoted so that the restarted program gets it whole.
std::string BuildRestartCommandLine(const std::string& pathArgument, const std::string& otherArguments,
                                    const std::string& modeOption);
