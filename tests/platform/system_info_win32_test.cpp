// Windows: the version facts are the running system's (under Wine the
// version it imitates), so they must name a real Windows release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system_info.h"

namespace {

TEST(SystemInfoWin32, VersionFactsAreARealWindowsRelease) {
  platform::OsVersionFacts facts;
  ASSERT_TRUE(platform::QueryOsVersionFacts(facts));
  EXPECT_TRUE(facts.ntPlatform);
  EXPECT_GE(facts.major, 5u);
  EXPECT_GT(facts.build, 0u);
  EXPECT_TRUE(facts.processorArchitecture == platform::kArchitectureX86 ||
              facts.processorArchitecture == platform::kArchitectureX64)
      << facts.processorArchitecture;
  // Editions exist from Vista on.
  if (facts.major >= 6) {
    EXPECT_NE(facts.productType, 0u);
  }

  uint32_t major = 0, minor = 0, build = 0;
  ASSERT_TRUE(platform::QueryOsVersionNumbers(major, minor, build));
  EXPECT_EQ(major, facts.major);
  EXPECT_EQ(minor, facts.minor);
  EXPECT_EQ(build, facts.build & 0xFFFF);

  platform::SystemIdentity identity;
  ASSERT_TRUE(platform::QuerySystemIdentity(identity));
  EXPECT_EQ(identity.name, "Windows");
  EXPECT_EQ(identity.release,
            std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build));
  EXPECT_EQ(identity.bits, facts.processorArchitecture == platform::kArchitectureX64 ? 64 : 32);
}

TEST(SystemInfoWin32, TheAdapterListHoldsTheLoopback) {
  std::vector<platform::NetworkAdapter> adapters;
  ASSERT_TRUE(platform::QueryNetworkAdapters(adapters));
  bool loopback = false;
  for (const auto& a : adapters) {
    EXPECT_FALSE(a.name.empty());
    if (a.loopback) {
      loopback = true;
      EXPECT_TRUE(a.address.empty());  // a loopback has no hardware address
    }
  }
  EXPECT_TRUE(loopback);
}

}  // namespace
