/*
 * Parses INI-style text one line at a time. Blank lines and lines starting with ';' or '#' are
 * skipped. A bracketed line decides whether the lines after it belong to the Download section.
 * Inside that section, each name=value line is matched against the key table without regard to
 * case, and the matching entry's setter stores the number. Each refused value overwrites `note`,
 * so only the last refusal is reported.
 */
#include "tools/fetcher/fetcher_settings.h"

#include <sstream>

namespace {

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Compares ASCII letters without regard to case, and is true only when both strings end together,
// so "Download" does not match "Downloads".
bool EqualNoCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return i == a.size() && !b[i];
}

// A plain decimal number of at most nine digits.
bool ParseNumber(const std::string& value, uint64_t& number) {
  // The nine-digit cap keeps every accepted value at or below 999,999,999, so the uint32_t casts
  // in the table's setters never lose digits.
  if (value.empty() || value.size() > 9) return false;
  number = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

struct Key {
  const char* name;
  uint64_t least;  // smaller values are refused
  const char* unit;
  void (*set)(FetcherSettings&, uint64_t);
};

const Key kKeys[] = {
    {"SpeedLimit", 0, "KiB per second", [](FetcherSettings& s, uint64_t v) { s.speedLimitKiB = v; }},
    {"MinSpeed", 1, "bytes per second", [](FetcherSettings& s, uint64_t v) { s.pace.minSpeedBytes = v; }},
    {"MinSpeedTime", 1, "seconds",
     [](FetcherSettings& s, uint64_t v) { s.pace.minSpeedSeconds = static_cast<uint32_t>(v); }},
    {"FileTime", 0, "seconds",
     [](FetcherSettings& s, uint64_t v) { s.pace.fileSeconds = static_cast<uint32_t>(v); }},
    {"FileTimeRate", 1, "bytes per second", [](FetcherSettings& s, uint64_t v) { s.pace.fileTimeRate = v; }},
};

}  // namespace

FetcherSettings ParseFetcherSettings(const std::string& text, std::string* note) {
  FetcherSettings settings;
  std::istringstream in(text);
  std::string line;
  bool inDownload = false;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      // A header such as "[ download ]" counts. Any other header, or one without a closing
      // bracket, ends the section.
      inDownload = line.back() == ']' && EqualNoCase(Trim(line.substr(1, line.size() - 2)), "Download");
      continue;
    }
    const size_t eq = line.find('=');
    if (!inDownload || eq == std::string::npos) continue;
    const std::string name = Trim(line.substr(0, eq));
    for (const Key& key : kKeys) {
      if (!EqualNoCase(name, key.name)) continue;
      const std::string value = Trim(line.substr(eq + 1));
      uint64_t number = 0;
      // The limit is recognized by its place as the first entry of the table.
      const bool isLimit = &key == &kKeys[0];
      if (ParseNumber(value, number) && number >= key.least) {
        // When a key is given twice, each line is applied in turn, so the later line decides.
        key.set(settings, number);
      } else {
        // A refused limit means no limit; a refused pace keeps its default.
        if (isLimit) settings.speedLimitKiB = 0;
        if (note) {
          *note = std::string(key.name) + " \"" + value + "\" is not a number of " + key.unit +
                  (isLimit ? "; no limit" : "; the default stays");
        }
      }
    }
  }
  return settings;
}
