// Reading the head of an HTTP response: status, body length, redirect target
// and modification time.
#pragma once

#include <cstdint>
#include <string>

struct HttpResponseHead {
  enum Result { kReady = 0, kRetry = 1, kRedirect = 2, kFailed = 3 };
  Result result = kFailed;
  int status = 0;
  uint64_t bodyLength = 0;
  int64_t lastModified = 0;  // seconds since 1970 UTC; 0 when absent
  std::string location;      // for kRedirect: the trimmed value, lower case
  // "Content-Range: bytes <first>-<last>/<total>": the first byte, -1 when
  // the field is missing or unreadable.
  int64_t rangeFirst = -1;
};

// The decimal number at the start of `text` as the C runtime reads it:
// leading blanks skipped, digits up to the first other character ("12abc"
// is 12, "0200" is 200), 0 when none; saturates instead of overflowing.
uint64_t LeadingNumber(const std::string& text);

// `header` holds the status line and the header lines, each ending in CR LF.
// 3xx with a Location: kRedirect; 5xx: kRetry; 4xx, a malformed status line
// (a missing reason phrase included) or a missing Content-Length: kFailed.
HttpResponseHead ParseResponseHead(const std::string& header);
