/*
 * Builds the request head text from its parts and Base64-encodes the Basic credentials for it.
 * Authorization lines go first, then the fixed no-cache headers and Connection: close, and at most
 * one Range line, where an explicit range wins over a resume offset.
 */
#include "launcher/transfer/http_request.h"

std::string Base64Encode(const std::string& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Each full group of three bytes gives four characters; "Man" (0x4D616E) gives "TWFu".
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two bytes left become four characters padded with two or one "=".
  size_t left = bytes.size() - i;
  if (left > 0) {
    uint32_t v = uint8_t(bytes[i]) << 16;
    if (left == 2) v |= uint8_t(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += left == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool RequestHasRange(const HttpRequestParts& parts) { return parts.rangeStart > 0 || parts.resumeFrom > 0; }

std::string BuildHttpRequest(const HttpRequestParts& parts) {
  std::string r = parts.method + " " + parts.target + " HTTP/1.1\r\n";
  if (parts.proxyAuthorization)
    r += "Proxy-Authorization: Basic " + Base64Encode(parts.proxyUser + ":" + parts.proxyPassword) + "\r\n";
  if (parts.authorization)
    r += "Authorization: Basic " + Base64Encode(parts.user + ":" + parts.password) + "\r\n";
  r += "Host: " + parts.host + "\r\n";
  r += "Accept: */*\r\n";
  r += "Pragma: no-cache\r\n";
  r += "Cache-Control: no-cache\r\n";
  r += "User-Agent: " + parts.userAgent + "\r\n";
  if (!parts.referer.empty()) r += "Referer: " + parts.referer + "\r\n";
  r += "Connection: close\r\n";
  if (parts.rangeStart > 0) {
    r += "Range: bytes=" + std::to_string(parts.rangeStart) + "-";
    // An end not above the start leaves the range open, as "bytes=100-".
    if (parts.rangeEnd > parts.rangeStart) r += std::to_string(parts.rangeEnd);
    r += "\r\n";
  } else if (parts.resumeFrom > 0) {
    r += "Range: bytes=" + std::to_string(parts.resumeFrom) + "-\r\n";
  }
  r += "\r\n";
  return r;
}
