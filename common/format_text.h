// printf into a string sized exactly for the result.
#pragma once

#include <cstdarg>
#include <string>

// False (and `out` empty) when the format cannot be measured or formatted.
bool FormatTextV(std::string& out, const char* format, va_list args);
