// The two lines about the player's machine that the main window writes into
// the launcher log when it starts: the system's name and the adapter address.
#pragma once

#include <cstddef>
#include <string>

#include "common/launcher_log.h"
#include "platform/system_info.h"

namespace gbk {
// "操作系统版本(%s)" (operating system version)
inline constexpr char kOsVersionLine[] = "\xB2\xD9\xD7\xF7\xCF\xB5\xCD\xB3\xB0\xE6\xB1\xBE(%s)";
// "网卡地址(%s)" (network adapter address)
inline constexpr char kAdapterAddressLine[] = "\xCD\xF8\xBF\xA8\xB5\xD8\xD6\xB7(%s)";
}  // namespace gbk

// The display name of the target system, e.g.
// "Microsoft Windows 7 Professional Service Pack 1 (build 7601), 64-bit".
// False, leaving the buffer unchanged, for systems it does not name; the text
// is cut to the capacity and always terminated.
bool GetOsDisplayName(const platform::OsVersionFacts& facts, char* buffer, size_t capacity);
// The same for the running system; false where it keeps no version facts.
bool GetOsDisplayName(char* buffer, size_t capacity);

// How a system without those facts names itself:
// "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64), 64-bit".
std::string SystemOwnDisplayName(const platform::SystemIdentity& identity);

// Writes "操作系统版本(...)" and "网卡地址(...)" into the log.
void LogSystemInformation(CLauncherLog& log = CLauncherLog::Instance());
