/*
 * Tests FormatAdapterAddress on fixed byte lists and FirstAdapterAddressText on hand-built adapter
 * lists, without reading the machine's adapters.
 */
#include "common/adapter_address.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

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
  // The rows include empty input, which gives empty text, and ten bytes, which are cut to the
  // first eight pairs.
  for (const Row& row : rows) EXPECT_EQ(FormatAdapterAddress(row.bytes), row.expected) << row.name;
}

// eth0 and eth1 both qualify, so list order decides and eth0's address is returned. A list with
// only excluded adapters, or an empty list, gives empty text.
TEST(AdapterAddress, TakesTheFirstAdapterThatIsUpAndNotLoopback) {
  platform::NetworkAdapter lo{"lo", {0, 0, 0, 0, 0, 0}, true, true};
  platform::NetworkAdapter down{"ifb0", {0xb6, 0x97, 0xd0, 0x1c, 0xec, 0xc4}, false, false};
  platform::NetworkAdapter eth0{"eth0", {0x02, 0xfc, 0, 0, 0, 1}, false, true};
  platform::NetworkAdapter eth1{"eth1", {0x02, 0xfc, 0, 0, 0, 2}, false, true};
  EXPECT_EQ(FirstAdapterAddressText({lo, down, eth0, eth1}), "02-fc-00-00-00-01");
  EXPECT_EQ(FirstAdapterAddressText({lo, down}), "");
  EXPECT_EQ(FirstAdapterAddressText({}), "");
}

}  // namespace
