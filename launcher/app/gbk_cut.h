// Cutting GBK text to a byte limit without splitting a double-byte
// character (lead byte 0x81-0xFE followed by its second byte).
#pragma once

#include <cstddef>
#include <string>

// The longest prefix of at most maxBytes bytes that ends between characters.
std::string CutGbkText(const std::string& text, size_t maxBytes);

// The main window's status line: a text longer than 75 bytes is shown as its
// first 70 bytes (fewer when byte 70 would split a character) and " ...".
std::string ShortenStatusText(const std::string& text);

// A version as the window shows it: one longer than 14 bytes is cut to 12
// and "..", so it stays clear of the current version beside it.
std::string ShortenShownVersion(const std::string& version);
