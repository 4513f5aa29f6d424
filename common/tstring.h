// The launcher's two string classes: narrow text in the ANSI code page (GBK)
// and UTF-16 text, with the editing operations the engine, the downloaders
// and the archive code use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/printf_format.h"

class _tstringW;

class _tstringA : public std::string {
 public:
  _tstringA() = default;
  _tstringA(const char* text) : std::string(text ? text : "") {}  // NOLINT: implicit by design
  _tstringA(const char* text, size_t length) : std::string(text ? text : "", text ? length : 0) {}
  _tstringA(const std::string& text) : std::string(text) {}        // NOLINT
  _tstringA(std::string&& text) : std::string(std::move(text)) {}  // NOLINT
  _tstringA(const _tstringA&) = default;
  _tstringA(_tstringA&&) = default;
  explicit _tstringA(int value);
  explicit _tstringA(const _tstringW& wide);
  explicit _tstringA(const char16_t* wide);
  virtual ~_tstringA() = default;

  _tstringA& operator=(const _tstringA&) = default;
  _tstringA& operator=(_tstringA&&) = default;
  _tstringA& operator=(const char* text);
  _tstringA& operator=(const std::string& text);
  _tstringA& operator=(int value);
  _tstringA& operator=(const _tstringW& wide);

  _tstringA& Append(const _tstringA& other);

  _tstringA Left(size_t n) const;
  _tstringA Right(size_t n) const;
  _tstringA Mid(size_t start, size_t count) const;

  // -1 when from is beyond the text or nothing is found.
  int Find(char c, int from = 0) const;
  int Find(const char* text, int from = 0) const;
  int ReverseFind(char c) const;

  // Replaces every occurrence, searching on after each inserted text.
  int Replace(const char* oldText, const char* newText);
  int ReplaceChar(char oldChar, char newChar);

  // ASCII capitals only; the second byte of a GBK character is never touched
  // (it may look like a capital).
  _tstringA& MakeLower();
  int CompareNoCase(const _tstringA& other) const;

  std::vector<_tstringA> Split(char delimiter) const;

  // printf into this string when `format` holds exactly `expectedCount`
  // conversions; otherwise (and on any failure) the string becomes empty.
  // Returns whether the text was formatted.
  bool Format(int expectedCount, const char* format, ...) LAUNCHER_PRINTF(3, 4);

  int64_t ToInt() const;
  std::string ToUtf8() const;

  const char* c_str() const { return std::string::c_str(); }
};

// Lowers the ASCII capitals of GBK text in place, skipping the second byte
// of every double-byte character.
void LowerGbkInPlace(std::string& text);

// Counts the conversions of a printf format as the launcher checks them:
// -1 when the format is refused (empty, or ending in a single '%').
int CountFormatConversions(const char* format);

class _tstringW : public std::u16string {
 public:
  _tstringW() = default;
  _tstringW(const char* ansi);                                            // NOLINT
  _tstringW(const _tstringA& ansi);                                       // NOLINT
  _tstringW(const std::u16string& wide) : std::u16string(wide) {}         // NOLINT
  _tstringW(const char16_t* wide) : std::u16string(wide ? wide : u"") {}  // NOLINT
  _tstringW(const _tstringW&) = default;
  _tstringW(_tstringW&&) = default;
  virtual ~_tstringW() = default;
  _tstringW& operator=(const _tstringW&) = default;
  _tstringW& operator=(_tstringW&&) = default;
};
