// URLs as they may appear in a log: a password in the URL is masked.
#pragma once

#include <string>

// "ftp://user:secret@host/x" -> "ftp://user:***@host/x"; other URLs unchanged.
std::string UrlForLog(const std::string& url);
