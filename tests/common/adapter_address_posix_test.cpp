// The machine's own first adapter, compared with what the Linux kernel lists.
#include <dirent.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "common/adapter_address.h"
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
