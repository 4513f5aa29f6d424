/*
 * Looks up one key in INI text by scanning it line by line, tracking whether the latest section
 * header matches, and returns the first matching key's trimmed, unquoted value. ReadIniString
 * loads the file with a size limit and gives the default when it cannot.
 */
#include "common/ini_file.h"

#include "platform/fs.h"
#include "platform/path.h"

namespace {

// 1 << 20 = 1,048,576 bytes, the limit handed to ReadWholeFile.
constexpr unsigned long long kMaxIniBytes = 1u << 20;

// Strips spaces, tabs and CR, so lines ended by CR LF compare like LF ones; an all-blank line
// becomes empty.
std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

std::string Unquote(const std::string& value) {
  // Only a matching pair goes: "a" gives a, while "a' or a single quote character stays as it is.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

std::string FindIniValue(const std::string& text, const std::string& section, const std::string& key,
                         const std::string& defaultValue, size_t maxChars) {
  bool inSection = false;
  bool sectionSeen = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (sectionSeen && inSection) break;  // only the first section of that name counts
      size_t close = line.find(']');
      // Without a closing bracket the rest of the line is the name, so "[Main" names Main.
      std::string name = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      inSection = platform::NamesEqualNoCase(name, section);
      sectionSeen = sectionSeen || inSection;
      continue;
    }
    if (!inSection) continue;
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    if (!platform::NamesEqualNoCase(Trim(line.substr(0, equals)), key)) continue;
    std::string value = Unquote(Trim(line.substr(equals + 1)));
    return value.size() > maxChars ? value.substr(0, maxChars) : value;
  }
  return defaultValue;
}

std::string ReadIniString(const std::string& path, const std::string& section, const std::string& key,
                          const std::string& defaultValue, size_t maxChars) {
  std::string text;
  if (!platform::fs::ReadWholeFile(path, text, kMaxIniBytes)) return defaultValue;
  return FindIniValue(text, section, key, defaultValue, maxChars);
}
