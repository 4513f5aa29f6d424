#include <windows.h>

#include <string>

#include "platform/text.h"

namespace platform::text {
namespace {

constexpr UINT kGbk = 936;

bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// Whether every character is a complete GBK byte pattern; the system's table
// maps some broken ones to private-use characters instead of failing.
bool WellFormedGbk(std::string_view ansi) {
  for (size_t i = 0; i < ansi.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(ansi[i]);
    if (c == 0xFF) return false;
    if (!IsLead(c)) continue;
    if (i + 1 >= ansi.size() || !IsTrail(static_cast<unsigned char>(ansi[i + 1]))) return false;
    ++i;
  }
  return true;
}

// Strict conversion of well-formed text; false when the table lacks a character.
bool GbkToWide(std::string_view ansi, std::u16string& out) {
  if (ansi.empty()) return true;
  const int n =
      MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  if (n <= 0) return false;
  std::u16string wide(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, ansi.data(), static_cast<int>(ansi.size()),
                      reinterpret_cast<wchar_t*>(wide.data()), n);
  out += wide;
  return true;
}

std::string WideToMultiByte(UINT codePage, std::u16string_view wide) {
  if (wide.empty()) return {};
  const auto* in = reinterpret_cast<const wchar_t*>(wide.data());
  const int inLen = static_cast<int>(wide.size());
  // Best-fit mappings would turn characters into look-alikes ("é" -> "e").
  const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* fallback = codePage == CP_UTF8 ? nullptr : "?";
  const int n = WideCharToMultiByte(codePage, flags, in, inLen, nullptr, 0, fallback, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, flags, in, inLen, out.data(), n, fallback, nullptr);
  return out;
}

}  // namespace

bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

std::u16string AnsiToUtf16(std::string_view ansi) {
  if (IsAscii(ansi)) return std::u16string(ansi.begin(), ansi.end());
  std::u16string out;
  if (WellFormedGbk(ansi) && GbkToWide(ansi, out)) return out;
  // Character by character: a broken one becomes '?' and the conversion
  // resumes at its next byte.
  out.clear();
  for (size_t i = 0; i < ansi.size();) {
    const unsigned char c = static_cast<unsigned char>(ansi[i]);
    size_t len = 1;
    if (IsLead(c) && i + 1 < ansi.size() && IsTrail(static_cast<unsigned char>(ansi[i + 1]))) len = 2;
    const bool broken = c == 0xFF || (IsLead(c) && len == 1);
    if (broken || !GbkToWide(ansi.substr(i, len), out)) {
      out += u'?';
      len = 1;
    }
    i += len;
  }
  return out;
}

std::string Utf16ToAnsi(std::u16string_view wide) {
  bool ascii = true;
  for (char16_t c : wide)
    if (c >= 0x80) ascii = false;
  if (ascii) return std::string(wide.begin(), wide.end());
  return WideToMultiByte(kGbk, wide);
}

std::string AnsiToUtf8(std::string_view ansi) {
  if (IsAscii(ansi)) return std::string(ansi);
  return WideToMultiByte(CP_UTF8, AnsiToUtf16(ansi));
}

std::string Utf8ToAnsi(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  // Broken UTF-8 becomes U+FFFD here, which GBK lacks: '?' in the end.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return {};
  std::u16string wide(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                      reinterpret_cast<wchar_t*>(wide.data()), n);
  return Utf16ToAnsi(wide);
}

}  // namespace platform::text
