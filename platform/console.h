// The console a headless program writes to: whether standard error is a
// terminal, and launcher text in the console's own encoding.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A windowed program has no console of its own: when its standard error
// leads nowhere and it was started from a console, its text goes there.
// Nothing to do where every program has its parent's standard error.
void UseParentConsole();

bool StandardErrorIsTerminal();
bool StandardInputIsTerminal();
// One line from standard input without its line end; false at its end.
bool ReadStandardInputLine(std::string& line);
// GBK text -> the console's encoding: on POSIX the user's locale (UTF-8
// unless the locale is a GBK one, which takes the bytes as they are), on
// Windows the console's output code page (UTF-8 without a console).
std::string ToConsoleText(std::string_view ansi);
// The other way: console text -> GBK.
std::string FromConsoleText(std::string_view console);

}  // namespace platform
