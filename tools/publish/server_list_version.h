// The version tag of a server list ("#ver:" and a number), read as the
// launcher reads it to decide whether a published list replaces its own.
#pragma once

#include <string>

// The number after the first "#ver:" of the plain text, else of the text
// descrambled with the server-list key; 0 when unreadable or untagged.
int ReadServerListVersion(const std::string& path);
int ServerListVersionOf(std::string bytes);
