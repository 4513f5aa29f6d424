#include "platform/process.h"

namespace platform {

// The target system's rules: 2n backslashes before a quote give n
// backslashes and the quote toggles grouping; 2n+1 give n and a literal
// quote; backslashes elsewhere are literal; "" inside a group is a quote.
std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> args;
  std::string current;
  bool inArg = false, quoted = false;
  size_t i = 0;
  while (i < commandLine.size()) {
    char c = commandLine[i];
    if ((c == ' ' || c == '\t') && !quoted) {
      if (inArg) args.push_back(current);
      current.clear();
      inArg = false;
      ++i;
      continue;
    }
    inArg = true;
    if (c == '\\') {
      size_t n = 0;
      while (i < commandLine.size() && commandLine[i] == '\\') ++n, ++i;
      if (i < commandLine.size() && commandLine[i] == '"') {
        current.append(n / 2, '\\');
        if (n % 2) {
          current += '"';
          ++i;
        }
      } else {
        current.append(n, '\\');
      }
      continue;
    }
    if (c == '"') {
      if (quoted && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
        current += '"';
        i += 2;
        continue;
      }
      quoted = !quoted;
      ++i;
      continue;
    }
    current += c;
    ++i;
  }
  if (inArg) args.push_back(current);
  return args;
}

namespace {

void AppendQuoted(const std::string& arg, std::string& out) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
    out += arg;
    return;
  }
  out += '"';
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and the quote escaped; others
    // stay as they are.
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // The closing quote follows: the trailing backslashes must not escape it.
  out.append(backslashes * 2, '\\');
  out += '"';
}

}  // namespace

std::string JoinCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) {
    if (&arg != &args.front()) line += ' ';
    AppendQuoted(arg, line);
  }
  return line;
}

}  // namespace platform
