/*
 * Implements the character rules that the XML parser and editor share: name-byte tests, a scan of
 * a whole document that can also check its UTF-8, and reference handling. ReadReference is the
 * single reader behind both AreReferencesValid and DecodeCharData. Decoding copies the stretches
 * between references through AppendNormalisedLineEnds and appends each reference's code point as
 * UTF-8, so callers run AreReferencesValid before they decode. EscapeText writes only references
 * that ReadReference accepts, which is why a decode gives the escaped text back.
 */
#include "editionstamp/xml_text.h"

#include <cstdint>

namespace editionstamp {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Tab, LF, CR and three ranges that leave out the surrogates D800-DFFF and the two values FFFE and
// FFFF.
bool IsAllowedCodePoint(std::uint32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Picks 1 to 4 bytes by range and puts 6 bits in each continuation byte. For example, U+00E9 gives
// 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29). The code points it gets never exceed 0x10FFFF, because
// ReadReference refuses larger ones.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

struct Reference {
  std::size_t length = 0;  // bytes from "&" to ";" inclusive; 0 when invalid
  std::uint32_t codePoint = 0;
};

// Reads the reference starting at data[at] == '&'.
Reference ReadReference(std::string_view data, std::size_t at) {
  // The first ';' after the '&' ends the reference, wherever it is. Without any ';' the reference
  // is invalid, and a body that picks up other text fails every comparison below.
  std::size_t semi = data.find(';', at + 1);
  if (semi == std::string_view::npos) return {};
  std::string_view body = data.substr(at + 1, semi - at - 1);
  Reference ref;
  // Example: "&lt;" at offset 0 has its ';' at 3, so the length is 4.
  ref.length = semi - at + 1;
  if (body == "lt")
    ref.codePoint = '<';
  else if (body == "gt")
    ref.codePoint = '>';
  else if (body == "amp")
    ref.codePoint = '&';
  else if (body == "apos")
    ref.codePoint = '\'';
  else if (body == "quot")
    ref.codePoint = '"';
  else if (body.size() >= 2 && body[0] == '#') {
    // Only a lower-case 'x' marks hex. In "&#X41;" the digits become "X41", and the decimal test
    // refuses the 'X'.
    bool hex = body[1] == 'x';
    std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return {};
    std::uint32_t value = 0;
    for (char c : digits) {
      if (!(hex ? IsHexDigit(c) : IsDigit(c))) return {};
      // OR-ing 0x20 folds an upper-case hex letter to lower case: 'B' gives 'b' - 'a' + 10 = 11.
      int d = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
      value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
      // Checking after each digit stops the value near 0x10FFFF, so the next multiplication by 16
      // cannot overflow 32 bits. For example, "&#x41;" ends at 65.
      if (value > 0x10FFFF) return {};
    }
    // Refuses references such as "&#0;" or "&#xD800;" that name a character a document may not
    // hold.
    if (!IsAllowedCodePoint(value)) return {};
    ref.codePoint = value;
  } else {
    return {};
  }
  return ref;
}

// Appends data with CR LF and lone CR turned into LF.
void AppendNormalisedLineEnds(std::string& out, std::string_view data) {
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] != '\r') {
      out += data[i];
      continue;
    }
    // A CR always becomes one LF, and a directly following LF is swallowed: "a\r\r\nb" gives
    // "a\n\nb".
    out += '\n';
    if (i + 1 < data.size() && data[i + 1] == '\n') ++i;
  }
}

}  // namespace

bool IsNameStartByte(char c) {
  // Every byte of a multi-byte character is accepted, so non-ASCII names are judged only by the
  // UTF-8 check of AreDocumentBytesValid.
  return IsAsciiLetter(c) || c == '_' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

bool IsNameByte(char c) { return IsNameStartByte(c) || IsDigit(c) || c == '-' || c == '.'; }

bool AreDocumentBytesValid(std::string_view bytes, bool checkUtf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    unsigned char b = p[i];
    if (b < 0x80) {
      // Control bytes other than tab, LF and CR are refused in both modes.
      if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') return false;
      ++i;
      continue;
    }
    // Without the check, each high byte passes on its own.
    if (!checkUtf8) {
      ++i;
      continue;
    }
    std::size_t len;
    std::uint32_t cp;
    // C0 and C1 could only start overlong 2-byte forms, and F5 and above only code points past
    // U+10FFFF, so these lead bytes are refused at once. F4 sequences beyond U+10FFFF are caught
    // later by IsAllowedCodePoint.
    if (b >= 0xC2 && b <= 0xDF)
      len = 2, cp = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF)
      len = 3, cp = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4)
      len = 4, cp = b & 0x07;
    else
      return false;
    // A sequence cut short by the end of the buffer is refused.
    if (n - i < len) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      // Each continuation byte adds 6 bits: E2 82 AC gives ((2 << 6) | 2) << 6 | 0x2C = 0x20AC.
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Overlong forms and surrogates fall outside the allowed ranges.
    if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || !IsAllowedCodePoint(cp)) return false;
    i += len;
  }
  return true;
}

bool AreReferencesValid(std::string_view data) {
  // Each '&' is read on its own, and the search resumes just after it. Data without any '&' is
  // valid.
  for (std::size_t at = data.find('&'); at != std::string_view::npos; at = data.find('&', at + 1)) {
    if (ReadReference(data, at).length == 0) return false;
  }
  return true;
}

std::string DecodeCharData(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  std::size_t from = 0;
  // The search resumes after the reference's ';', so "&amp;lt;" decodes to "&lt;" and not to "<".
  for (std::size_t at = data.find('&'); at != std::string_view::npos; at = data.find('&', from)) {
    AppendNormalisedLineEnds(out, data.substr(from, at - from));
    Reference ref = ReadReference(data, at);
    if (ref.length == 0) return out;  // callers validate first
    AppendUtf8(out, ref.codePoint);
    from = at + ref.length;
  }
  // The tail after the last reference, or all of the data when there is no reference.
  AppendNormalisedLineEnds(out, data.substr(from));
  return out;
}

std::string DecodeCData(std::string_view data) {
  std::string out;
  // CDATA holds no references, so only the CRs change.
  AppendNormalisedLineEnds(out, data);
  return out;
}

std::string EscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Quotes pass unchanged. Escaping '>' also keeps "]]>" out of the result.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\r':
        out += "&#13;";
        break;  // a raw CR would be read back as LF
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace editionstamp
