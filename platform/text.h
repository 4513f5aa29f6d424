// Conversions between the launcher's narrow text (GBK, code page 936,
// whatever the system's own ANSI code page is) and UTF-16 / UTF-8. The logic
// and the files keep GBK; these are used where text meets the system (file
// names, the screen).
#pragma once

#include <string>
#include <string_view>

namespace platform::text {

// GBK -> UTF-16. Bytes that are not valid GBK become U+003F ('?').
std::u16string AnsiToUtf16(std::string_view ansi);

// UTF-16 -> GBK. Characters GBK cannot hold become the default character '?'.
std::string Utf16ToAnsi(std::u16string_view wide);

// GBK <-> UTF-8 with the same replacement rules.
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);

// True when every byte is below 0x80 (the same text in every encoding above).
bool IsAscii(std::string_view text);

}  // namespace platform::text
