#include "launcher/archive/zip_entry_name.h"

#include "platform/text.h"

namespace FileIO {

std::string NormaliseZipEntryName(const std::string& name) {
  std::string key = name;
  for (size_t i = 0; i < key.size(); ++i) {
    const auto c = static_cast<unsigned char>(key[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < key.size()) {
      ++i;  // a lead byte: its second byte belongs to the character
    } else if (c == '\\') {
      key[i] = '/';
    } else if (c >= 'A' && c <= 'Z') {
      key[i] = static_cast<char>(c + ('a' - 'A'));
    }
  }
  return key;
}

namespace {

bool OnlyDotsAndSpaces(const std::string& component) {
  return component.find_first_not_of(". ") == std::string::npos;
}

}  // namespace

bool IsSafeZipEntryName(const std::string& name) {
  // The name as the file system will see it: GBK decoded first, so that only
  // real separators remain as '/' or '\\'.
  const std::string native = platform::text::AnsiToUtf8(name);
  if (native.empty() || native[0] == '/' || native[0] == '\\') return false;
  if (native.find(':') != std::string::npos) return false;
  size_t start = 0;
  while (start <= native.size()) {
    size_t end = native.find_first_of("/\\", start);
    if (end == std::string::npos) end = native.size();
    const std::string component = native.substr(start, end - start);
    if (!component.empty() && component != "." && OnlyDotsAndSpaces(component)) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace FileIO
