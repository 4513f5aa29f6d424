// Facts about the machine the launcher runs on: the system's version data,
// its own name, and its network adapters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The version data the target system reports about itself.
struct OsVersionFacts {
  bool ntPlatform = false;
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  std::string servicePack;   // empty when none is installed
  uint32_t productType = 0;  // edition number of the product information
  uint32_t suiteMask = 0;
  bool workstation = false;
  int processorArchitecture = -1;  // 9 x64, 6 Itanium, 0 x86
  int serverR2 = 0;                // the "server R2" system metric
};

inline constexpr int kArchitectureX86 = 0;
inline constexpr int kArchitectureItanium = 6;
inline constexpr int kArchitectureX64 = 9;

// False on systems that keep no such data.
bool QueryOsVersionFacts(OsVersionFacts& facts);
// The kernel's own version numbers; false on systems that keep none.
bool QueryOsVersionNumbers(uint32_t& major, uint32_t& minor, uint32_t& build);

// How the system names itself, for systems without the version data above.
struct SystemIdentity {
  std::string name;     // e.g. "Debian GNU/Linux 12 (bookworm)"
  std::string release;  // kernel release
  int bits = 0;         // 64 or 32; 0 when unknown
};
bool QuerySystemIdentity(SystemIdentity& identity);

struct NetworkAdapter {
  std::string name;
  std::vector<uint8_t> address;  // hardware address bytes, may be empty
  bool loopback = false;
  bool up = false;
};
// Every network link, in the system's own order.
bool QueryNetworkAdapters(std::vector<NetworkAdapter>& adapters);

}  // namespace platform
