/*
 * Builds a readable name for the operating system and writes it, together with the first adapter
 * address, as two formatted log lines. Version facts are matched by major and minor version to a
 * product name. The service pack, the build and, above version 5, the bit width are then appended.
 * Where no version facts are available, the system's own name and kernel release are used instead.
 */
#include "launcher/app/system_info.h"

#include <cstdio>
#include <cstring>

#include "common/adapter_address.h"

namespace {

// These are bits of the facts' suite mask, and they choose between editions.
constexpr uint32_t kSuiteEnterprise = 0x2;
constexpr uint32_t kSuiteDatacenter = 0x80;
constexpr uint32_t kSuitePersonal = 0x200;
constexpr uint32_t kSuiteBlade = 0x400;
constexpr uint32_t kSuiteStorageServer = 0x2000;
constexpr uint32_t kSuiteComputeServer = 0x4000;
constexpr uint32_t kSuiteHomeServer = 0x8000;

struct Edition {
  uint32_t productType;
  const char* name;
};
// The search is linear and the first matching product type wins; a type not listed adds no
// edition.
constexpr Edition kEditions[] = {
    {1, "Ultimate Edition"},
    {2, "Home Basic Edition"},
    {3, "Home Premium Edition"},
    {4, "Enterprise Edition"},
    {6, "Business Edition"},
    {7, "Standard Edition"},
    {8, "Datacenter Edition"},
    {9, "Small Business Server"},
    {10, "Enterprise Edition"},
    {11, "Starter Edition"},
    {12, "Datacenter Edition (core installation)"},
    {13, "Standard Edition (core installation)"},
    {14, "Enterprise Edition (core installation)"},
    {15, "Enterprise Edition for Itanium-based Systems"},
    {17, "Web Server Edition"},
    {18, "Cluster Server Edition"},
    {25, "Small Business Server Premium Edition"},
    {48, "Professional"},
};

std::string Vista7Names(const platform::OsVersionFacts& f) {
  std::string text;
  // A minor version other than 0 or 1 leaves the prefix empty.
  if (f.minor == 0) text = f.workstation ? "Windows Vista " : "Windows Server 2008 ";
  if (f.minor == 1) text = f.workstation ? "Windows 7 " : "Windows Server 2008 R2 ";
  for (const Edition& edition : kEditions) {
    if (edition.productType == f.productType) return text + edition.name;
  }
  return text;
}

std::string Server2003Edition(const platform::OsVersionFacts& f) {
  uint32_t suite = f.suiteMask;
  // Itanium and x64 are checked before the suite bits. On Itanium, a mask without the datacenter
  // or enterprise bit gives no edition.
  if (f.processorArchitecture == platform::kArchitectureItanium) {
    if (suite & kSuiteDatacenter) return "Datacenter Edition for Itanium-based Systems";
    if (suite & kSuiteEnterprise) return "Enterprise Edition for Itanium-based Systems";
    return {};
  }
  if (f.processorArchitecture == platform::kArchitectureX64) {
    if (suite & kSuiteDatacenter) return "Datacenter x64 Edition";
    if (suite & kSuiteEnterprise) return "Enterprise x64 Edition";
    return "Standard x64 Edition";
  }
  // Order matters when several bits are set: compute cluster beats datacenter, which beats
  // enterprise, which beats blade. When none of these bits is set, the result is Standard Edition.
  if (suite & kSuiteComputeServer) return "Compute Cluster Edition";
  if (suite & kSuiteDatacenter) return "Datacenter Edition";
  if (suite & kSuiteEnterprise) return "Enterprise Edition";
  if (suite & kSuiteBlade) return "Web Edition";
  return "Standard Edition";
}

std::string Server2003Names(const platform::OsVersionFacts& f) {
  std::string text;
  if (f.serverR2 != 0)
    text = "Windows Server 2003 R2, ";
  else if (f.suiteMask & kSuiteStorageServer)
    text = "Windows Storage Server 2003";
  else if (f.suiteMask & kSuiteHomeServer)
    text = "Windows Home Server";
  else if (f.workstation && f.processorArchitecture == platform::kArchitectureX64)
    text = "Windows XP Professional x64 Edition";
  else
    text = "Windows Server 2003, ";
  // Workstations, such as the XP x64 case, get no edition appended.
  if (!f.workstation) text += Server2003Edition(f);
  return text;
}

std::string Windows2000Names(const platform::OsVersionFacts& f) {
  if (f.workstation) return "Windows 2000 Professional";
  if (f.suiteMask & kSuiteDatacenter) return "Windows 2000 Datacenter Server";
  if (f.suiteMask & kSuiteEnterprise) return "Windows 2000 Advanced Server";
  return "Windows 2000 Server";
}

std::string ProductNames(const platform::OsVersionFacts& f) {
  if (f.major == 6) return Vista7Names(f);
  // Majors other than 5 and 6, and major 5 with a minor above 2, give an empty product name.
  if (f.major == 5 && f.minor == 2) return Server2003Names(f);
  if (f.major == 5 && f.minor == 1)
    return std::string("Windows XP ") + (f.suiteMask & kSuitePersonal ? "Home Edition" : "Professional");
  if (f.major == 5 && f.minor == 0) return Windows2000Names(f);
  return {};
}

void CopyCut(const std::string& text, char* buffer, size_t capacity) {
  // Keeps at most capacity-1 bytes. With capacity 4, "Windows" copies "Win" plus a terminator,
  // while a 3-byte text is copied whole. Capacity must not be zero.
  size_t length = text.size() < capacity ? text.size() : capacity - 1;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

// `format` holds one "%s".
std::string FormatWithText(const char* format, const char* text) {
  // The first call only measures. The second writes into a buffer one byte larger, for the
  // terminator, which pop_back then drops.
  int length = std::snprintf(nullptr, 0, format, text);
  if (length <= 0) return {};
  std::string line(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(line.data(), line.size(), format, text);
  line.pop_back();
  return line;
}

}  // namespace

bool GetOsDisplayName(const platform::OsVersionFacts& facts, char* buffer, size_t capacity) {
  // Non-NT platforms and majors up to 4 are refused before the buffer is touched, so the buffer
  // stays unchanged.
  if (!buffer || capacity == 0 || !facts.ntPlatform || facts.major <= 4) return false;
  std::string text = "Microsoft " + ProductNames(facts);
  if (!facts.servicePack.empty()) text += " " + facts.servicePack;
  text += " (build " + std::to_string(facts.build) + ")";
  // Only x64 and x86 add a bit width; any other architecture adds nothing.
  if (facts.major > 5) {
    if (facts.processorArchitecture == platform::kArchitectureX64) text += ", 64-bit";
    if (facts.processorArchitecture == platform::kArchitectureX86) text += ", 32-bit";
  }
  CopyCut(text, buffer, capacity);
  return true;
}

bool GetOsDisplayName(char* buffer, size_t capacity) {
  platform::OsVersionFacts facts;
  return platform::QueryOsVersionFacts(facts) && GetOsDisplayName(facts, buffer, capacity);
}

std::string SystemOwnDisplayName(const platform::SystemIdentity& identity) {
  std::string text = identity.name;
  if (!identity.release.empty()) text += " (kernel " + identity.release + ")";
  if (identity.bits == 64) text += ", 64-bit";
  if (identity.bits == 32) text += ", 32-bit";
  return text;
}

void LogSystemInformation(CLauncherLog& log) {
  char name[1000] = {};
  platform::SystemIdentity identity;
  // The identity is queried only when the version facts gave no name; if both fail, the name stays
  // empty.
  if (!GetOsDisplayName(name, sizeof name) && platform::QuerySystemIdentity(identity))
    CopyCut(SystemOwnDisplayName(identity), name, sizeof name);
  char address[1000] = {};
  GetFirstMacAddress(address, sizeof address);

  // An empty name or address still writes the line, with nothing inside the parentheses.
  log.WriteLine(FormatWithText(gbk::kOsVersionLine, name));
  log.WriteLine(FormatWithText(gbk::kAdapterAddressLine, address));
}
