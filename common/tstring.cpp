/*
 * Implements the narrow and UTF-16 string classes on the standard strings. Conversions between
 * them go through platform::text, and a null pointer is read as an empty string. Searches return
 * -1 rather than npos. Format checks the format's conversion count with CountFormatConversions
 * before printing, and MakeLower and CompareNoCase rest on LowerGbkInPlace.
 */
#include "common/tstring.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "common/format_text.h"
#include "common/gbk_bytes.h"
#include "platform/text.h"

// Delegates to operator=(int).
_tstringA::_tstringA(int value) { *this = value; }

_tstringA::_tstringA(const _tstringW& wide) : std::string(platform::text::Utf16ToAnsi(wide)) {}

_tstringA::_tstringA(const char16_t* wide) : std::string(platform::text::Utf16ToAnsi(wide ? wide : u"")) {}

_tstringA& _tstringA::operator=(const char* text) {
  assign(text ? text : "");
  return *this;
}

_tstringA& _tstringA::operator=(const std::string& text) {
  assign(text);
  return *this;
}

_tstringA& _tstringA::operator=(int value) {
  // Sixteen bytes hold "-2147483648" plus its terminating zero.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  assign(buffer);
  return *this;
}

_tstringA& _tstringA::operator=(const _tstringW& wide) {
  assign(platform::text::Utf16ToAnsi(wide));
  return *this;
}

_tstringA& _tstringA::Append(const _tstringA& other) {
  append(other);
  return *this;
}

// When n is at least the length, the whole string is copied. For example, Right(2) of "abcd" is
// substr(2), "cd".
_tstringA _tstringA::Left(size_t n) const { return n >= size() ? *this : _tstringA(substr(0, n)); }

_tstringA _tstringA::Right(size_t n) const { return n >= size() ? *this : _tstringA(substr(size() - n)); }

_tstringA _tstringA::Mid(size_t start, size_t count) const {
  // This guard keeps substr from throwing on a start past the end; substr itself clamps a count
  // that runs past the end.
  if (start >= size()) return _tstringA();
  return _tstringA(substr(start, count));
}

int _tstringA::Find(char c, int from) const {
  // A from equal to the size is allowed; find then returns npos, which gives -1.
  if (from < 0 || static_cast<size_t>(from) > size()) return -1;
  size_t pos = find(c, static_cast<size_t>(from));
  return pos == npos ? -1 : static_cast<int>(pos);
}

int _tstringA::Find(const char* text, int from) const {
  if (!text || from < 0 || static_cast<size_t>(from) > size()) return -1;
  size_t pos = find(text, static_cast<size_t>(from));
  return pos == npos ? -1 : static_cast<int>(pos);
}

int _tstringA::ReverseFind(char c) const {
  size_t pos = rfind(c);
  return pos == npos ? -1 : static_cast<int>(pos);
}

int _tstringA::Replace(const char* oldText, const char* newText) {
  // An empty oldText is refused, since it would match at every position and never finish.
  if (!oldText || !*oldText) return 0;
  std::string replacement = newText ? newText : "";
  size_t oldLen = std::char_traits<char>::length(oldText);
  int count = 0;
  size_t pos = 0;
  while ((pos = find(oldText, pos, oldLen)) != npos) {
    replace(pos, oldLen, replacement);
    // Searching resumes after the inserted text, so it is never rescanned. For example,
    // Replace("a", "aa") on "aa" gives "aaaa" and returns 2.
    pos += replacement.size();
    ++count;
  }
  return count;
}

int _tstringA::ReplaceChar(char oldChar, char newChar) {
  if (oldChar == newChar) return 0;
  int count = 0;
  for (char& c : *this) {
    if (c == oldChar) {
      c = newChar;
      ++count;
    }
  }
  return count;
}

void LowerGbkInPlace(std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A lead byte in the last position has no second byte and is handled as a single byte.
    if (IsGbkLeadByte(text[i]) && i + 1 < text.size()) {
      ++i;  // its second byte is part of the character
    } else if (c >= 'A' && c <= 'Z') {
      text[i] = static_cast<char>(c + ('a' - 'A'));
    }
  }
}

_tstringA& _tstringA::MakeLower() {
  LowerGbkInPlace(*this);
  return *this;
}

int _tstringA::CompareNoCase(const _tstringA& other) const {
  // Compares lowered copies; the sign of the result follows std::string::compare.
  _tstringA a(*this), b(other);
  return a.MakeLower().compare(b.MakeLower());
}

// Empty pieces between adjacent delimiters are kept, but a trailing empty piece is not. For
// example, "a,,b," gives "a", "", "b", and an empty string gives no pieces.
std::vector<_tstringA> _tstringA::Split(char delimiter) const {
  std::vector<_tstringA> pieces;
  size_t start = 0;
  size_t pos;
  while ((pos = find(delimiter, start)) != npos) {
    pieces.emplace_back(substr(start, pos - start));
    start = pos + 1;
  }
  if (start < size()) pieces.emplace_back(substr(start));
  return pieces;
}

// Only the character right after each '%' is examined, so "%5d" counts once. For example, "%d%%%s"
// counts %d, skips the %% pair and counts %s, giving 2.
int CountFormatConversions(const char* format) {
  if (!format || !*format) return -1;
  size_t len = std::char_traits<char>::length(format);
  if (format[len - 1] == '%' && !(len >= 2 && format[len - 2] == '%')) return -1;
  int count = 0;
  for (size_t i = 0; i < len;) {
    if (format[i] == '%') {
      if (i + 1 < len && format[i + 1] != '%') ++count;
      i += 2;
    } else {
      ++i;
    }
  }
  return count;
}

bool _tstringA::Format(int expectedCount, const char* format, ...) {
  clear();
  // The string was cleared first, so a count mismatch leaves it empty.
  if (CountFormatConversions(format) != expectedCount) return false;
  std::string text;
  va_list args;
  va_start(args, format);
  bool ok = FormatTextV(text, format, args);
  va_end(args);
  assign(std::move(text));
  return ok;
}

// strtoll skips leading whitespace and stops at the first non-digit. Text with no digits gives 0,
// and an out-of-range value saturates to the int64 limits.
int64_t _tstringA::ToInt() const { return std::strtoll(c_str(), nullptr, 10); }

std::string _tstringA::ToUtf8() const {
  std::u16string wide = platform::text::AnsiToUtf16(*this);
  std::string out;
  // Three bytes per unit is the most this encoder writes for a unit.
  out.reserve(wide.size() * 3);
  for (char16_t unit : wide) {
    // Each code unit on its own: surrogate halves become three bytes each.
    if (unit < 0x80) {
      out += static_cast<char>(unit);
    } else if (unit < 0x800) {
      out += static_cast<char>(0xC0 | (unit >> 6));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      // Worked example: 0x4E2D gives E4, then (0x4E2D >> 6) & 0x3F = 0x38 gives B8, then 0x2D
      // gives AD.
      out += static_cast<char>(0xE0 | (unit >> 12));
      out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return out;
}

// A null pointer gives an empty string.
_tstringW::_tstringW(const char* ansi) : std::u16string(platform::text::AnsiToUtf16(ansi ? ansi : "")) {}

_tstringW::_tstringW(const _tstringA& ansi) : std::u16string(platform::text::AnsiToUtf16(ansi)) {}
