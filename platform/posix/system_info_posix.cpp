// Only code valid on every POSIX system with Linux's interface list
// (getifaddrs with AF_PACKET links) and os-release belongs here.
#include <errno.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/utsname.h>

#include <fstream>

#include "platform/error.h"
#include "platform/system_info.h"

namespace platform {
namespace {

// One value of an os-release file: shell-style quoting, no expansion.
std::string UnquoteOsReleaseValue(const std::string& raw) {
  std::string out;
  char quote = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (quote == '\'') {
      if (c == '\'')
        quote = 0;
      else
        out += c;
    } else if (c == '\\' && i + 1 < raw.size()) {
      out += raw[++i];
    } else if (quote == '"') {
      if (c == '"')
        quote = 0;
      else
        out += c;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '#' || c == '\r') {
      break;
    } else {
      out += c;
    }
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
  return out;
}

// PRETTY_NAME, else NAME; empty when the file has neither.
std::string OsReleaseName(std::istream& in) {
  std::string pretty, name, line;
  while (std::getline(in, line)) {
    // The key is the exact text before the first '=', so a line with spaces around the '=' is not
    // matched. A later line for the same key replaces an earlier one.
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    if (key == "PRETTY_NAME") pretty = UnquoteOsReleaseValue(line.substr(eq + 1));
    if (key == "NAME") name = UnquoteOsReleaseValue(line.substr(eq + 1));
  }
  return pretty.empty() ? name : pretty;
}

int MachineBits(const std::string& machine) {
  // A machine name containing "64" is tested first, so "aarch64" and "arm64" count as 64-bit
  // before the "arm" prefix test. A four-letter "i?86" such as "i686" is 32-bit, and unknown names
  // give 0.
  if (machine.find("64") != std::string::npos || machine == "s390x" || machine == "alpha") return 64;
  if ((machine.size() == 4 && machine[0] == 'i' && machine.compare(2, 2, "86") == 0) ||
      machine.compare(0, 3, "arm") == 0 || machine == "mips" || machine == "ppc" || machine == "s390")
    return 32;
  return 0;
}

}  // namespace

bool QueryOsVersionFacts(OsVersionFacts&) {
  // Not available here; the failure is reported as ENOSYS.
  SetLastError(ENOSYS);
  return false;
}

bool QueryOsVersionNumbers(uint32_t&, uint32_t&, uint32_t&) {
  SetLastError(ENOSYS);
  return false;
}

bool QuerySystemIdentity(SystemIdentity& identity) {
  utsname uts{};
  if (uname(&uts) != 0) return false;
  identity.release = uts.release;
  identity.bits = MachineBits(uts.machine);
  identity.name.clear();
  for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(file);
    // Only the first file that opens is read, even if it yields no name; uts.sysname is the last
    // fallback.
    if (!in) continue;
    identity.name = OsReleaseName(in);
    break;
  }
  if (identity.name.empty()) identity.name = uts.sysname;
  return true;
}

bool QueryNetworkAdapters(std::vector<NetworkAdapter>& adapters) {
  adapters.clear();
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    // AF_PACKET entries give one link-layer address per interface, and entries of other families
    // are skipped.
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
    NetworkAdapter adapter;
    adapter.name = it->ifa_name ? it->ifa_name : "";
    // The hardware address length is capped at the size of sll_addr.
    size_t length = link->sll_halen < sizeof link->sll_addr ? link->sll_halen : sizeof link->sll_addr;
    adapter.address.assign(link->sll_addr, link->sll_addr + length);
    adapter.loopback = (it->ifa_flags & IFF_LOOPBACK) != 0;
    adapter.up = (it->ifa_flags & IFF_UP) != 0;
    adapters.push_back(std::move(adapter));
  }
  freeifaddrs(list);
  return true;
}

}  // namespace platform
