// Byte classes of GBK text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The first byte of a double-byte character.
inline bool IsGbkLeadByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x81 && byte <= 0xFE;
}

// A byte that can follow a lead byte: it may look like an ASCII capital or a
// backslash (0x5C) and is neither.
inline bool IsGbkTrailByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

// Bytes of the character at `i`: 2 for a lead byte with a second byte that
// may follow it, else 1 (a separator after a stray lead byte stays one).
inline size_t GbkCharLength(std::string_view text, size_t i) {
  return i + 1 < text.size() && IsGbkLeadByte(text[i]) && IsGbkTrailByte(text[i + 1]) ? 2 : 1;
}

// Position of the last "\\" or "/" that separates names; npos when there is
// none. The second byte of a character may be 0x5C and is no separator.
inline size_t LastGbkSeparator(std::string_view path) {
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < path.size(); i += GbkCharLength(path, i))
    if (path[i] == '\\' || path[i] == '/') last = i;
  return last;
}

// Turns the separating backslashes into slashes, as URLs want them, leaving
// the second bytes of characters as they are.
inline void GbkBackslashesToSlashes(std::string& text) {
  for (size_t i = 0; i < text.size(); i += GbkCharLength(text, i))
    if (text[i] == '\\') text[i] = '/';
}
