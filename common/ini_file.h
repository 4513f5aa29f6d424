// Reading INI-format settings files as the target system's profile functions
// read them: sections and keys matched without regard to ASCII case, the
// first match counts, values trimmed of blanks (and of one pair of enclosing
// quotes), the default when the file, section or key is missing.
#pragma once

#include <cstddef>
#include <string>

// The value of `key` in `section` of the INI text, cut to maxChars bytes.
std::string FindIniValue(const std::string& text, const std::string& section, const std::string& key,
                         const std::string& defaultValue, size_t maxChars);

// The same from a file (launcher path); files over 1 MB count as missing.
std::string ReadIniString(const std::string& path, const std::string& section, const std::string& key,
                          const std::string& defaultValue, size_t maxChars);
