/*
 * Reads a response head by lowercasing a copy and searching it for field names, so lookups ignore
 * case and the first match wins. The status code picks the path: a redirect needs a Location, 5xx
 * asks for a retry, 4xx fails, and a success still needs Content-Length before its range start and
 * Last-Modified time are read.
 */
#include "launcher/transfer/http_response.h"

#include <cctype>
#include <cstdint>

#include "launcher/transfer/http_date.h"
#include "launcher/transfer/http_url.h"

namespace {

// The trimmed value of a header field in the lower-case head; false when the
// field or the end of its line is missing.
bool FieldValue(const std::string& lower, const char* name, std::string& value) {
  // find matches the name anywhere in the head, not only at the start of a line.
  size_t at = lower.find(name);
  if (at == std::string::npos) return false;
  at += std::char_traits<char>::length(name);
  size_t end = lower.find("\r\n", at);
  if (end == std::string::npos) return false;
  value = TrimText(lower.substr(at, end - at));
  return true;
}

}  // namespace

uint64_t LeadingNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  uint64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    // Checks before multiplying, so a digit that would pass the maximum returns UINT64_MAX instead
    // of wrapping.
    if (value > (UINT64_MAX - digit) / 10) return UINT64_MAX;
    value = value * 10 + digit;
  }
  return value;
}

HttpResponseHead ParseResponseHead(const std::string& header) {
  HttpResponseHead head;
  std::string lower = header;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  size_t lineEnd = lower.find("\r\n");
  if (lineEnd == std::string::npos) return head;
  std::string statusLine = TrimText(lower.substr(0, lineEnd));
  size_t first = statusLine.find(' ');
  if (first == std::string::npos) return head;
  size_t second = statusLine.find(' ', first + 1);
  if (second == std::string::npos) return head;
  uint64_t code = LeadingNumber(statusLine.substr(first + 1, second - first - 1));
  // Codes above 999 are clamped so the int cast cannot overflow; "HTTP/1.1 200" with no reason
  // phrase has no second space and stays kFailed.
  head.status = code > 999 ? 999 : static_cast<int>(code);

  if (head.status >= 300 && head.status < 400) {
    if (!FieldValue(lower, "location:", head.location) || head.location.empty()) return head;
    head.result = HttpResponseHead::kRedirect;
    return head;
  }
  if (head.status >= 500) {
    head.result = HttpResponseHead::kRetry;
    return head;
  }
  if (head.status >= 400) return head;

  std::string length;
  if (!FieldValue(lower, "content-length:", length)) return head;
  head.bodyLength = LeadingNumber(length);

  std::string range;
  if (FieldValue(lower, "content-range:", range) && range.compare(0, 6, "bytes ") == 0 && range.size() > 6 &&
      std::isdigit(static_cast<unsigned char>(range[6]))) {
    uint64_t rangeFirst = LeadingNumber(range.substr(6));
    // A first byte at or beyond INT64_MAX also leaves rangeFirst at -1.
    if (rangeFirst < static_cast<uint64_t>(INT64_MAX)) head.rangeFirst = static_cast<int64_t>(rangeFirst);
  }

  std::string modified;
  HttpDate date;
  if (FieldValue(lower, "last-modified:", modified) && ParseHttpDate(modified, date))
    head.lastModified = HttpDateToUnix(date);
  head.result = HttpResponseHead::kReady;
  return head;
}
