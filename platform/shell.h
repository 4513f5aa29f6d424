// The desktop shell: opening documents and addresses with the handler the
// user chose, and starting programs the way the shell does.
#pragma once

#include <string>

namespace platform {

// Opens a URL or a document with the desktop's handler (xdg-open on POSIX,
// the shell's "open" verb on Windows); true when the handler was started.
bool ShellOpen(const std::string& target);

// The shell's verb "open" on a file: a program is started with the
// parameters (one text, split as a command line); any other file is opened
// by its handler (parameters are then ignored). A relative path counts from
// the working folder. True when started.
bool ShellExecuteOpen(const std::string& file, const std::string& parameters, bool hidden = true);

}  // namespace platform
