#include "launcher/transfer/http_response.h"

#include <cctype>

#include "launcher/transfer/http_date.h"
#include "launcher/transfer/http_url.h"

namespace {

// The trimmed value of a header field in the lower-case head; false when the
// field or the end of its line is missing.
bool FieldValue(const std::string& lower, const char* name, std::string& value) {
  size_t at = lower.find(name);
  if (at == std::string::npos) return false;
  at += std::char_traits<char>::length(name);
  size_t end = lower.find("\r\n", at);
  if (end == std::string::npos) return false;
  value = TrimText(lower.substr(at, end - at));
  return true;
}

}  // namespace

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
  std::string code = statusLine.substr(first + 1, second - first - 1);
  if (code.empty() || code.size() > 3 || code.find_first_not_of("0123456789") != std::string::npos)
    return head;
  head.status = std::stoi(code);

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
  if (!length.empty() && length.size() <= 19 && length.find_first_not_of("0123456789") == std::string::npos)
    head.bodyLength = std::stoull(length);

  std::string modified;
  HttpDate date;
  if (FieldValue(lower, "last-modified:", modified) && ParseHttpDate(modified, date))
    head.lastModified = HttpDateToUnix(date);
  head.result = HttpResponseHead::kReady;
  return head;
}
