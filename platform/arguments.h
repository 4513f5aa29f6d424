// The program's command-line arguments as native text (see path.h): UTF-8.
// On POSIX that is argv itself; on Windows argv is in the ANSI code page and
// loses every character outside it, so the arguments are taken from the
// wide command line instead.
#pragma once

#include <string>
#include <vector>

namespace platform {

// argc and argv as main received them; the first entry names the program.
std::vector<std::string> NativeArguments(int argc, char** argv);

}  // namespace platform
