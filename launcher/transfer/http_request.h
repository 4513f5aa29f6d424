// The text of one HTTP/1.1 request, built from its parts as data.
#pragma once

#include <cstdint>
#include <string>

struct HttpRequestParts {
  std::string method = "GET";
  std::string target;  // the object, or the whole url through an HTTP proxy
  std::string host;    // without the port
  std::string userAgent;
  std::string referer;
  bool authorization = false;
  std::string user, password;
  bool proxyAuthorization = false;
  std::string proxyUser, proxyPassword;
  int rangeStart = 0;  // an explicit range when above 0
  int rangeEnd = 0;
  uint64_t resumeFrom = 0;  // otherwise bytes already held, when not 0
};

// Every line ends in CR LF; an empty line closes the head.
std::string BuildHttpRequest(const HttpRequestParts& parts);
// True when the request asks for a range.
bool RequestHasRange(const HttpRequestParts& parts);

// Standard alphabet, padded with "=".
std::string Base64Encode(const std::string& bytes);
