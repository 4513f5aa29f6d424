// What the fetchurl command line asks for, read into data before anything
// is fetched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FetchOptions {
  std::string url;
  std::string output;
  // HTTP: user and password for Basic authorisation ("--user", or in the url).
  std::string user, password;
  bool authorization = false;
  // Proxy: kind 1 HTTP, 3 SOCKS4, 4 SOCKS4A, 5 SOCKS5 (the downloader's types).
  int proxyType = 0;
  std::string proxyHost;
  uint16_t proxyPort = 0;
  std::string proxyUser, proxyPassword;
  int timeoutMs = 0;  // 0: the clients' own defaults
  int retries = 0;
  int retryDelayMs = 1000;
  bool restart = false;
  bool quiet = false;
};

// False with a reason in `error` when the arguments cannot be used.
bool ParseFetchOptions(const std::vector<std::string>& args, FetchOptions& options, std::string& error);

// Takes "user:password@" out of an http url; the HTTP client sends them as
// Basic authorisation instead.
void SplitHttpUserInfo(std::string& url, std::string& user, std::string& password, bool& found);

const char* FetchUsage();
