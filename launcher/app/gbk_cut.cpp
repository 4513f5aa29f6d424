/*
 * Cuts GBK text at a byte limit by walking it character by character, two bytes for a lead byte
 * and one otherwise. The status-line and version helpers use it with their own limits and add
 * their own ellipsis.
 */
#include "launcher/app/gbk_cut.h"

namespace {

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

}  // namespace

std::string CutGbkText(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t end = 0;
  while (end < text.size()) {
    // A lead byte in the last position counts as one byte, so it can be kept alone at the end.
    // Example: "a" followed by one double-byte character, cut at 2, gives "a".
    size_t width = IsLeadByte(static_cast<unsigned char>(text[end])) && end + 1 < text.size() ? 2 : 1;
    if (end + width > maxBytes) break;
    end += width;
  }
  return text.substr(0, end);
}

std::string ShortenStatusText(const std::string& text) {
  if (text.size() <= 75) return text;
  // Text of 76 bytes or more becomes at most 70 bytes plus " ...", at most 74 bytes in all.
  return CutGbkText(text, 70) + " ...";
}

std::string ShortenShownVersion(const std::string& version) {
  if (version.size() <= 14) return version;
  return CutGbkText(version, 12) + "..";
}
