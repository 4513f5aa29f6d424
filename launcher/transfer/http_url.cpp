/*
 * Parses http urls into host, port and object and turns a Location value into a new url.
 * Resolution works on the url text: absolute values are parsed as given, rooted ones are joined to
 * the scheme and authority, and relative ones strip one folder per "../" from the current url,
 * each result going back through ParseHttpUrl.
 */
#include "launcher/transfer/http_url.h"

#include <cctype>

std::string TrimText(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

namespace {

const char kScheme[] = "http://";

bool IsHttpScheme(const std::string& scheme) {
  if (scheme.size() != sizeof kScheme - 1) return false;
  for (size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(scheme[i])) != kScheme[i]) return false;
  return true;
}

// "http://host:port" of an url, the part a redirect never climbs above.
size_t AuthorityEnd(const std::string& url) {
  size_t scheme = url.find("://");
  if (scheme == std::string::npos) return std::string::npos;
  size_t slash = url.find('/', scheme + 3);
  return slash == std::string::npos ? url.size() : slash;
}

}  // namespace

bool ParseHttpUrl(const std::string& url, HttpUrl& parsed) {
  parsed = HttpUrl{};
  std::string text;
  for (char c : TrimText(url)) {
    if (c == ' ')
      text += "%20";
    else
      text += c;
  }
  size_t scheme = text.find("://");
  if (scheme == std::string::npos || !IsHttpScheme(text.substr(0, scheme + 3))) return false;
  std::string rest = text.substr(scheme + 3);
  size_t slash = rest.find('/');
  if (slash == std::string::npos) return false;
  std::string hostPort = rest.substr(0, slash);
  parsed.object = rest.substr(slash);
  size_t colon = hostPort.find(':');
  if (colon == std::string::npos) {
    parsed.host = hostPort;
    parsed.port = 80;
  } else {
    parsed.host = hostPort.substr(0, colon);
    std::string digits = hostPort.substr(colon + 1);
    // At most five digits keeps stoul from throwing or overflowing; 65536 to 99999 fail the range
    // test below.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    unsigned long port = std::stoul(digits);
    if (port == 0 || port > 65535) return false;
    parsed.port = static_cast<uint16_t>(port);
  }
  return !parsed.host.empty();
}

bool ResolveRedirect(const std::string& currentUrl, const std::string& location, std::string& newUrl,
                     HttpUrl& parsed) {
  if (location.find("http://") != std::string::npos) {
    newUrl = location;
    return ParseHttpUrl(newUrl, parsed);
  }
  std::string value = location;
  for (char& c : value)
    if (c == '\\') c = '/';
  size_t authorityEnd = AuthorityEnd(currentUrl);
  if (authorityEnd == std::string::npos) return false;
  std::string authority = currentUrl.substr(0, authorityEnd);
  if (!value.empty() && value[0] == '/') {
    newUrl = authority + value;
    return ParseHttpUrl(newUrl, parsed);
  }
  // Each "../" removes itself and everything before it; "a/../../b.zip" leaves "b.zip" with two
  // climbs.
  int climbs = 0;
  for (size_t up = value.find("../"); up != std::string::npos; up = value.find("../")) {
    value.erase(0, up + 3);
    ++climbs;
  }
  std::string base = currentUrl;
  for (int i = 0; i <= climbs; ++i) {
    size_t slash = base.rfind('/');
    if (slash == std::string::npos || slash < authorityEnd) {
      base = authority;  // "../" beyond the root stays at the root
      break;
    }
    base.erase(slash);
  }
  newUrl = base + "/" + value;
  return ParseHttpUrl(newUrl, parsed);
}
