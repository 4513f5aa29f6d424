/*
 * Tests how the launcher describes its system: GetOsDisplayName turning version facts into a
 * display name, the names built from this system's own identity, and the system lines written to
 * the launcher log. The table test builds OsVersionFacts with Nt and compares each result whole,
 * so doubled or missing spaces in expected names are part of what is checked. The identity tests
 * compare the launcher's reading of os-release and the kernel with what the shell reports on the
 * same machine.
 */
#include "launcher/app/system_info.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/adapter_address.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::OsVersionFacts;
using testing_support::ReadFile;
using testing_support::TempDir;

// Short names for the platform's architecture constants used in the table rows.
constexpr int kX86 = platform::kArchitectureX86;
constexpr int kIa64 = platform::kArchitectureItanium;
constexpr int kX64 = platform::kArchitectureX64;

// Builds facts for an NT-family system; serverR2 defaults to 0 because only the Server 2003 R2 row
// sets it.
OsVersionFacts Nt(uint32_t major, uint32_t minor, uint32_t build, const char* servicePack,
                  uint32_t productType, uint32_t suite, bool workstation, int architecture,
                  int serverR2 = 0) {
  OsVersionFacts f;
  f.ntPlatform = true;
  f.major = major;
  f.minor = minor;
  f.build = build;
  f.servicePack = servicePack;
  f.productType = productType;
  f.suiteMask = suite;
  f.workstation = workstation;
  f.processorArchitecture = architecture;
  f.serverR2 = serverR2;
  return f;
}

std::string Shell(const std::string& command) {
  // pclose runs when the unique_ptr leaves scope; output is read 256 bytes at a time until fread
  // returns 0.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, n);
  return out;
}

// Each row carries a case name so a failing expectation says which system it was.
TEST(OsDisplayName, NamesEachSystemByItsVersionFacts) {
  struct Row {
    const char* name;
    OsVersionFacts facts;
    const char* expected;
  } rows[] = {
      {"Windows 7 Professional SP1 x64", Nt(6, 1, 7601, "Service Pack 1", 48, 0, true, kX64),
       "Microsoft Windows 7 Professional Service Pack 1 (build 7601), 64-bit"},
      {"6.2: edition only", Nt(6, 2, 9200, "", 48, 0, true, kX64),
       "Microsoft Professional (build 9200), 64-bit"},
      {"10.0: no row at all", Nt(10, 0, 19045, "", 48, 0, true, kX64), "Microsoft  (build 19045), 64-bit"},
      {"Vista Home Premium x86", Nt(6, 0, 6002, "Service Pack 2", 3, 0, true, kX86),
       "Microsoft Windows Vista Home Premium Edition Service Pack 2 (build 6002), 32-bit"},
      {"Server 2008 R2 Datacenter core", Nt(6, 1, 7600, "", 12, 0x80, false, kX64),
       "Microsoft Windows Server 2008 R2 Datacenter Edition (core installation) (build 7600), 64-bit"},
      {"Server 2008 unknown product, Itanium", Nt(6, 0, 6001, "", 99, 0, false, kIa64),
       "Microsoft Windows Server 2008  (build 6001)"},
      {"Server 2008 Small Business Premium", Nt(6, 0, 6001, "", 25, 0, false, kX64),
       "Microsoft Windows Server 2008 Small Business Server Premium Edition (build 6001), 64-bit"},
      {"XP Home SP3", Nt(5, 1, 2600, "Service Pack 3", 0, 0x200, true, kX86),
       "Microsoft Windows XP Home Edition Service Pack 3 (build 2600)"},
      {"XP Professional", Nt(5, 1, 2600, "", 0, 0, true, kX86),
       "Microsoft Windows XP Professional (build 2600)"},
      {"XP Professional x64", Nt(5, 2, 3790, "Service Pack 2", 0, 0, true, kX64),
       "Microsoft Windows XP Professional x64 Edition Service Pack 2 (build 3790)"},
      {"Server 2003 R2 Enterprise x64", Nt(5, 2, 3790, "", 0, 0x2, false, kX64, 1),
       "Microsoft Windows Server 2003 R2, Enterprise x64 Edition (build 3790)"},
      {"Storage Server 2003", Nt(5, 2, 3790, "", 0, 0x2000, false, kX86),
       "Microsoft Windows Storage Server 2003Standard Edition (build 3790)"},
      {"Home Server", Nt(5, 2, 3790, "", 0, 0x8000, false, kX86),
       "Microsoft Windows Home ServerStandard Edition (build 3790)"},
      {"Server 2003 Itanium Datacenter", Nt(5, 2, 3790, "", 0, 0x80 | 0x2, false, kIa64),
       "Microsoft Windows Server 2003, Datacenter Edition for Itanium-based Systems (build 3790)"},
      {"Server 2003 Itanium Enterprise", Nt(5, 2, 3790, "", 0, 0x2, false, kIa64),
       "Microsoft Windows Server 2003, Enterprise Edition for Itanium-based Systems (build 3790)"},
      {"Server 2003 Itanium plain", Nt(5, 2, 3790, "", 0, 0, false, kIa64),
       "Microsoft Windows Server 2003,  (build 3790)"},
      {"Server 2003 Datacenter x64", Nt(5, 2, 3790, "", 0, 0x80, false, kX64),
       "Microsoft Windows Server 2003, Datacenter x64 Edition (build 3790)"},
      {"Server 2003 Standard x64", Nt(5, 2, 3790, "", 0, 0, false, kX64),
       "Microsoft Windows Server 2003, Standard x64 Edition (build 3790)"},
      {"Server 2003 Compute Cluster", Nt(5, 2, 3790, "", 0, 0x4000 | 0x80, false, kX86),
       "Microsoft Windows Server 2003, Compute Cluster Edition (build 3790)"},
      {"Server 2003 Datacenter", Nt(5, 2, 3790, "", 0, 0x80 | 0x2, false, kX86),
       "Microsoft Windows Server 2003, Datacenter Edition (build 3790)"},
      {"Server 2003 Enterprise", Nt(5, 2, 3790, "", 0, 0x2 | 0x400, false, kX86),
       "Microsoft Windows Server 2003, Enterprise Edition (build 3790)"},
      {"Server 2003 Web", Nt(5, 2, 3790, "Service Pack 1", 0, 0x400, false, kX86),
       "Microsoft Windows Server 2003, Web Edition Service Pack 1 (build 3790)"},
      {"Server 2003 Standard", Nt(5, 2, 3790, "", 0, 0, false, kX86),
       "Microsoft Windows Server 2003, Standard Edition (build 3790)"},
      {"2000 Professional", Nt(5, 0, 2195, "Service Pack 4", 0, 0x80, true, kX86),
       "Microsoft Windows 2000 Professional Service Pack 4 (build 2195)"},
      {"2000 Datacenter", Nt(5, 0, 2195, "", 0, 0x80 | 0x2, false, kX86),
       "Microsoft Windows 2000 Datacenter Server (build 2195)"},
      {"2000 Advanced", Nt(5, 0, 2195, "", 0, 0x2, false, kX86),
       "Microsoft Windows 2000 Advanced Server (build 2195)"},
      {"2000 Server", Nt(5, 0, 2195, "", 0, 0, false, kX86), "Microsoft Windows 2000 Server (build 2195)"},
  };
  for (const Row& row : rows) {
    // Zeroed and far larger than any expected name, so only content is tested here; cutting is
    // tested below.
    char buffer[1000] = {};
    EXPECT_TRUE(GetOsDisplayName(row.facts, buffer, sizeof buffer)) << row.name;
    EXPECT_STREQ(buffer, row.expected) << row.name;
  }
}

TEST(OsDisplayName, RefusesOlderSystemsAndCutsToTheBuffer) {
  OsVersionFacts nt4 = Nt(4, 0, 1381, "Service Pack 6", 0, 0, true, kX86);
  OsVersionFacts notNt = Nt(5, 0, 2195, "", 0, 0, true, kX86);
  notNt.ntPlatform = false;
  // For refused facts the call must return false and leave the buffer untouched: both the major-4
  // system and the non-NT platform still read "keep".
  for (const OsVersionFacts& facts : {nt4, notNt}) {
    char buffer[8] = "keep";
    EXPECT_FALSE(GetOsDisplayName(facts, buffer, sizeof buffer)) << facts.major;
    EXPECT_STREQ(buffer, "keep");
  }

  // Filled with 'x' and no terminator, so the result must be cut to 16 characters plus a
  // terminating NUL: "Microsoft Window".
  char small[17];
  std::memset(small, 'x', sizeof small);
  EXPECT_TRUE(GetOsDisplayName(Nt(6, 1, 7601, "", 48, 0, true, kX64), small, sizeof small));
  EXPECT_STREQ(small, "Microsoft Window");
}

TEST(SystemOwnName, NameKernelReleaseAndWidth) {
  EXPECT_EQ(SystemOwnDisplayName({"Debian GNU/Linux 12 (bookworm)", "6.1.0-18-amd64", 64}),
            "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64), 64-bit");
  EXPECT_EQ(SystemOwnDisplayName({"Debian GNU/Linux 12 (bookworm)", "6.1.0-18-686", 32}),
            "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-686), 32-bit");
  // With no kernel release and width 0, only the name is left.
  EXPECT_EQ(SystemOwnDisplayName({"Linux", "", 0}), "Linux");
}

TEST(SystemOwnName, ComesFromOsReleaseAndTheKernel) {
  platform::SystemIdentity identity;
  // Queries the real machine, so the expectations are read from the same machine at run time.
  ASSERT_TRUE(platform::QuerySystemIdentity(identity));
  // The shell reads os-release as it is meant to be read.
  EXPECT_EQ(identity.name, Shell("sh -c '{ . /etc/os-release || . /usr/lib/os-release; } 2>/dev/null; "
                                 "printf %s \"${PRETTY_NAME:-$NAME}\"'"));
  // uname's output ends in a newline that the queried release lacks.
  EXPECT_EQ(identity.release + "\n", Shell("uname -r"));
  // Any getconf answer other than "64\n" counts as 32 bits.
  EXPECT_EQ(identity.bits, Shell("getconf LONG_BIT") == "64\n" ? 64 : 32);
}

TEST(SystemInformationLog, WritesTheSystemsOwnNameAndTheAdapterAddress) {
  // This system keeps no version facts: the query fails and leaves the buffer.
  char name[8] = "keep";
  EXPECT_FALSE(GetOsDisplayName(name, sizeof name));
  EXPECT_STREQ(name, "keep");

  // The log lives in its own scope so it is closed before the file is read.
  TempDir dir;
  {
    // The clock returns a zeroed LocalTime, so every line's time stamp is the fixed one checked
    // below.
    CLauncherLog log(dir / "launcher.l", [] { return platform::LocalTime{}; });
    LogSystemInformation(log);
  }
  platform::SystemIdentity identity;
  ASSERT_TRUE(platform::QuerySystemIdentity(identity));
  char address[1000] = {};
  // The expected address is read with GetFirstMacAddress; a machine without one stops the test.
  ASSERT_TRUE(GetFirstMacAddress(address, sizeof address));
  // The time stamp written for the zeroed clock; each line is this stamp, a label, the value in
  // parentheses and CRLF.
  const std::string stamp = "[0\xC4\xEA-0\xD4\xC2-0\xC8\xD5-0\xD0\xA1\xCA\xB1-0\xB7\xD6-0\xC3\xEB]:";
  const std::string log = ReadFile(dir / "launcher.l");
  // "操作系统版本(...)" and "网卡地址(...)"
  EXPECT_NE(
      log.find(stamp + "\xB2\xD9\xD7\xF7\xCF\xB5\xCD\xB3\xB0\xE6\xB1\xBE(" + SystemOwnDisplayName(identity) +
               ")\r\n" + stamp + "\xCD\xF8\xBF\xA8\xB5\xD8\xD6\xB7(" + address + ")\r\n"),
      std::string::npos)
      << log;
}

}  // namespace
