#include "launcher/transfer/request_url.h"

#include <cstring>

#include "platform/text.h"

std::string RequestUrl(const std::string& url) {
  static const char kHex[] = "0123456789ABCDEF";
  const std::string text = platform::text::IsAscii(url) ? url : platform::text::AnsiToUtf8(url);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F || std::strchr("\"<>\\^`{|}", c) != nullptr) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}
