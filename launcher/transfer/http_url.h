// Splitting an "http://" url into host, port and object, and resolving the
// target of a redirect against the url that answered it.
#pragma once

#include <cstdint>
#include <string>

struct HttpUrl {
  std::string host;
  std::string object;  // the request path, from its first "/"
  uint16_t port = 0;
};

// Trims, sends blanks as "%20", accepts only the "http://" scheme (any case)
// with "host[:port]/object". False when the url does not have that form.
bool ParseHttpUrl(const std::string& url, HttpUrl& parsed);

// The url a redirect leads to. `location` is the trimmed Location value:
// absolute ("http://..."), rooted ("/a/b") or relative ("../b/c.zip", "c.zip").
// Relative values climb from the current object's folder, never above the
// host's root. False when the result is not an http url.
bool ResolveRedirect(const std::string& currentUrl, const std::string& location, std::string& newUrl,
                     HttpUrl& parsed);

// Whitespace trimming shared by the HTTP pieces.
std::string TrimText(const std::string& text);
