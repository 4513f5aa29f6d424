#include "tools/fetchurl/fetch_options.h"

#include <cstdlib>

namespace {

// "[user:password@]host:port" of a proxy.
bool ParseProxy(const std::string& text, FetchOptions& o, std::string& error) {
  std::string rest = text;
  size_t scheme = rest.find("://");
  if (scheme != std::string::npos) rest.erase(0, scheme + 3);
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  size_t at = rest.rfind('@');
  if (at != std::string::npos) {
    std::string auth = rest.substr(0, at);
    size_t colon = auth.find(':');
    o.proxyUser = auth.substr(0, colon);
    o.proxyPassword = colon == std::string::npos ? "" : auth.substr(colon + 1);
    rest.erase(0, at + 1);
  }
  size_t colon = rest.rfind(':');
  if (colon == std::string::npos || colon == 0) {
    error = "proxy needs host:port: " + text;
    return false;
  }
  o.proxyHost = rest.substr(0, colon);
  int port = std::atoi(rest.c_str() + colon + 1);
  if (port <= 0 || port > 65535) {
    error = "bad proxy port: " + text;
    return false;
  }
  o.proxyPort = static_cast<uint16_t>(port);
  return true;
}

}  // namespace

const char* FetchUsage() {
  return "usage: fetchurl [options] URL OUTPUT\n"
         "  URL: http://[user:password@]host[:port]/path or ftp://[user:password@]host[:port]/path\n"
         "       (anonymous FTP sends no password unless the url names one: ftp://anonymous:guest@host/f)\n"
         "  --user USER:PASSWORD      HTTP Basic authorisation\n"
         "  --proxy [USER:PW@]H:P     HTTP proxy\n"
         "  --socks4 H:P | --socks4a H:P | --socks5 [USER:PW@]H:P\n"
         "  --timeout MS              connect, send and receive time-out\n"
         "  --retry N                 further attempts after a failure\n"
         "  --retry-delay MS          pause between attempts (default 1000)\n"
         "  --restart                 HTTP: ignore a partial download and the local file\n"
         "  --quiet                   no progress display\n"
         "A partial download stays in OUTPUT.temp; running again resumes it.\n";
}

void SplitHttpUserInfo(std::string& url, std::string& user, std::string& password, bool& found) {
  found = false;
  size_t scheme = url.find("://");
  size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  size_t slash = url.find('/', start);
  size_t at = url.rfind('@', slash == std::string::npos ? std::string::npos : slash);
  if (at == std::string::npos || at < start) return;
  std::string auth = url.substr(start, at - start);
  size_t colon = auth.find(':');
  user = auth.substr(0, colon);
  password = colon == std::string::npos ? "" : auth.substr(colon + 1);
  url.erase(start, at + 1 - start);
  found = true;
}

bool ParseFetchOptions(const std::vector<std::string>& args, FetchOptions& o, std::string& error) {
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--user") {
      if (!value(v)) return false;
      size_t colon = v.find(':');
      o.user = v.substr(0, colon);
      o.password = colon == std::string::npos ? "" : v.substr(colon + 1);
      o.authorization = true;
    } else if (a == "--proxy" || a == "--socks4" || a == "--socks4a" || a == "--socks5") {
      if (!value(v) || !ParseProxy(v, o, error)) return false;
      o.proxyType = a == "--proxy" ? 1 : a == "--socks4" ? 3 : a == "--socks4a" ? 4 : 5;
    } else if (a == "--timeout") {
      if (!value(v)) return false;
      o.timeoutMs = std::atoi(v.c_str());
    } else if (a == "--retry") {
      if (!value(v)) return false;
      o.retries = std::atoi(v.c_str());
    } else if (a == "--retry-delay") {
      if (!value(v)) return false;
      o.retryDelayMs = std::atoi(v.c_str());
    } else if (a == "--restart") {
      o.restart = true;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) {
    error = "need URL and OUTPUT";
    return false;
  }
  o.url = positional[0];
  o.output = positional[1];
  return true;
}
