#include "common/adapter_address.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <net/if.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// What the kernel's own listing under /sys/class/net says the first adapter
// that is up and not the loopback link is; empty when there is none.
std::string FirstAdapterFromSysfs() {
  const std::string root = "/sys/class/net/";
  DIR* dir = opendir(root.c_str());
  if (!dir) return {};
  long bestIndex = LONG_MAX;
  std::string best;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    long flags = std::stol(Trimmed(testing_support::ReadFile(root + name + "/flags")), nullptr, 16);
    long index = std::stol(Trimmed(testing_support::ReadFile(root + name + "/ifindex")));
    if ((flags & IFF_LOOPBACK) || !(flags & IFF_UP) || index >= bestIndex) continue;
    bestIndex = index;
    best = Trimmed(testing_support::ReadFile(root + name + "/address"));
  }
  closedir(dir);
  for (char& c : best) {
    if (c == ':') c = '-';
  }
  return best;
}

TEST(AdapterAddress, FormatsBytesAsLowerCaseHexPairs) {
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string expected;
  } rows[] = {
      {"six bytes", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, "00-1a-2b-3c-4d-5e"},
      {"no bytes", {}, ""},
      {"one byte", {0xAB}, "ab"},
      {"only the first eight", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "01-02-03-04-05-06-07-08"},
  };
  for (const Row& row : rows) EXPECT_EQ(FormatAdapterAddress(row.bytes), row.expected) << row.name;
}

TEST(AdapterAddress, TakesTheFirstAdapterThatIsUpAndNotLoopback) {
  platform::NetworkAdapter lo{"lo", {0, 0, 0, 0, 0, 0}, true, true};
  platform::NetworkAdapter down{"ifb0", {0xb6, 0x97, 0xd0, 0x1c, 0xec, 0xc4}, false, false};
  platform::NetworkAdapter eth0{"eth0", {0x02, 0xfc, 0, 0, 0, 1}, false, true};
  platform::NetworkAdapter eth1{"eth1", {0x02, 0xfc, 0, 0, 0, 2}, false, true};
  EXPECT_EQ(FirstAdapterAddressText({lo, down, eth0, eth1}), "02-fc-00-00-00-01");
  EXPECT_EQ(FirstAdapterAddressText({lo, down}), "");
  EXPECT_EQ(FirstAdapterAddressText({}), "");
}

TEST(AdapterAddress, ReadsTheMachinesFirstAdapterAsTheKernelListsIt) {
  if (access("/sys/class/net", R_OK) != 0) GTEST_SKIP() << "no /sys/class/net to compare with (chroot?)";
  const std::string expected = FirstAdapterFromSysfs();
  char buffer[1000] = {};
  ASSERT_TRUE(GetFirstMacAddress(buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), expected);

  char small[6];
  std::memset(small, 'x', sizeof small);
  ASSERT_TRUE(GetFirstMacAddress(small, sizeof small));
  EXPECT_EQ(std::string(small), expected.substr(0, 5));
}

}  // namespace
