/*
 * Parses the launcher's argv into a CommandLine in one pass, then rebuilds a restart command line
 * from what was kept. Flags are matched on a lower-cased copy, while stored arguments keep their
 * case. FirstPathArgument and OtherArguments split the stored arguments into the package path and
 * the rest. ModeOption and BuildRestartCommandLine join those parts again with the mode and repair
 * options.
 */
#include "launcher/app/command_line.h"

#include "common/tstring.h"

namespace {

constexpr char kCheckVersion[] = "-checkversion";
constexpr char kUpdateByPlatform[] = "-updatebyplatform";
constexpr char kIgnored[] = "--pelmo";
constexpr char kRepair[] = "-repair";
constexpr char kChannelMark[] = "[[";

// Lower-cases a copy through _tstringA, so matching ignores the case in which a flag was typed.
std::string Lower(const std::string& text) {
  _tstringA lower(text);
  lower.MakeLower();
  return lower;
}

// The tag becomes part of two file names in the program folder; anything
// that could lead out of it is not a channel.
bool IsSafeTag(const std::string& tag) {
  // Refuses path separators, a drive colon and "..": "[[cn]]" passes, while "[[../x]]" and
  // "[[c:x]]" do not.
  return tag.find_first_of("\\/:") == std::string::npos && tag.find("..") == std::string::npos;
}

std::string QuotedIfBlank(const std::string& part) {
  // An empty part has no blank and returns here, so front() is never read on it. A part already
  // starting with a quote is left as it is.
  if (part.find_first_of(" \t") == std::string::npos || part.front() == '"') return part;
  return "\"" + part + "\"";
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& argv) {
  CommandLine result;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& argument = argv[i];
    const std::string lower = Lower(argument);
    // The mode flags do not continue the loop, so they are also stored in `arguments` and reach
    // the game. When several mode flags are given, the last one wins.
    if (lower == kCheckVersion) {
      result.launchMode = kLaunchCheckVersion;
    } else if (lower == kUpdateByPlatform) {
      result.launchMode = kLaunchUpdateByPlatform;
    }
    if (lower == kIgnored) continue;
    if (lower == kRepair) {
      result.repair = true;
      continue;
    }
    // The tag is stored lower-cased, but a refused tag is kept as typed. Only an accepted tag sets
    // waitForClient.
    if (lower.find(kChannelMark) != std::string::npos) {
      if (IsSafeTag(lower)) {
        result.channelTag = lower;
        result.waitForClient = true;
      } else {
        result.refusedTags.push_back(argument);
      }
      continue;
    }
    result.arguments.push_back(argument);
  }
  return result;
}

bool IsPathArgument(const std::string& argument) {
  // "C:\\pkg.zip" and "/opt/pkg.zip" count as paths; "-x" and an empty argument do not.
  return argument.find(":\\") != std::string::npos || (!argument.empty() && argument[0] == '/');
}

std::string FirstPathArgument(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (IsPathArgument(argument)) return argument;
  }
  return {};
}

std::string OtherArguments(const std::vector<std::string>& arguments) {
  std::string joined;
  for (const std::string& argument : arguments) {
    if (IsPathArgument(argument)) continue;
    // Arguments holding blanks are not quoted here.
    if (!joined.empty()) joined += ' ';
    joined += argument;
  }
  return joined;
}

std::string ModeOption(int launchMode, bool repair) {
  std::string option;
  if (launchMode == kLaunchCheckVersion) option = kCheckVersion;
  if (launchMode == kLaunchUpdateByPlatform) option = kUpdateByPlatform;
  // With checkversion and repair the result is "-checkversion -repair"; with repair alone it is
  // "-repair".
  if (repair) option += option.empty() ? kRepair : std::string(" ") + kRepair;
  return option;
}

std::string BuildRestartCommandLine(const std::string& pathArgument, const std::string& otherArguments,
                                    const std::string& modeOption) {
  std::string line;
  // Example: path "C:\\My Games\\p.zip", others "a b" and mode "-repair" give " \"C:\\My
  // Games\\p.zip\" a b -repair". The leading blank lets the result follow the program name
  // directly.
  if (!pathArgument.empty()) line += " " + QuotedIfBlank(pathArgument);
  if (!otherArguments.empty()) line += " " + otherArguments;
  if (!modeOption.empty()) line += " " + modeOption;
  return line;
}
