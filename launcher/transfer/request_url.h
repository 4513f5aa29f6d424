// The form of a URL that goes on the wire. Launcher URLs are GBK text built
// by concatenation and may hold blanks or Chinese names, which an HTTP
// request line cannot carry as they are.
#pragma once

#include <string>

// Non-ASCII text becomes UTF-8 (how published trees name their files), then
// every byte a URL cannot hold raw (controls, blank, non-ASCII, " < > \ ^ `
// { | }) is %-escaped. Everything else, "%" and the query included, stays.
std::string RequestUrl(const std::string& url);
