// The server list's version tag, plain and scrambled.
#include "launcher/update/server_list.h"

#include <gtest/gtest.h>

#include <string>

#include "common/scramble_key.h"
#include "tests/launcher/update/update_test_support.h"

namespace {

using testing_support::WriteFile;
using update_test::UpdateFolderTest;

// Scrambles a copy in place with the shared helper, so rows can hold the bytes as the launcher
// reads them.
std::string Scrambled(std::string text) {
  scramble::ScrambleServerListBytes(text);
  return text;
}

// Blanks after the tag are skipped, a sign and leading digits are read, no digits or no tag give
// 0, overflow is held at INT32_MAX, reading stops at a zero byte, and a scrambled tag counts only
// when no plain one exists.
TEST(ServerListVersion, TheFirstTagCounts) {
  struct Row {
    const char* name;
    std::string bytes;
    int32_t version;
  } rows[] = {
      {"plain", "[list]\n#ver:12\nhost=a\n", 12},
      {"twice", "#ver:3\n#ver:9\n", 3},
      {"blanks and sign", "#ver:  -5x", -5},
      {"no digits", "#ver:x", 0},
      {"no tag", "host=a\n", 0},
      {"scrambled", Scrambled("[list]\n#ver:14\n"), 14},
      {"plain tag wins", "#ver:2\n" + Scrambled("#ver:8"), 2},
      {"tag after a zero byte is not seen", std::string("ab\0#ver:4", 9), 0},
      {"too large is held", "#ver:99999999999", INT32_MAX},
      {"empty", "", 0},
  };
  for (const Row& row : rows) EXPECT_EQ(ServerListVersionOf(row.bytes), row.version) << row.name;
}

// A missing file reads as version 0.
TEST_F(UpdateFolderTest, AnUnreadableServerListIsVersionZero) {
  EXPECT_EQ(ReadServerListVersion("config\\serverlist.ini"), 0);
  WriteFile("serverlist.ini", Scrambled("#ver:21"));
  EXPECT_EQ(ReadServerListVersion("serverlist.ini"), 21);
}

}  // namespace
