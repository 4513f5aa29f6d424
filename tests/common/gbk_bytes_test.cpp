/*
 * Checks, row by row, that LastGbkSeparator finds the last backslash or slash standing between GBK
 * characters, and that GbkBackslashesToSlashes rewrites only those backslashes while leaving a
 * 0x5C second byte alone.
 */
#include "common/gbk_bytes.h"

#include <gtest/gtest.h>

#include <string>

// 籠 is BB 5C. After a lead byte 0x5C is always a second byte; "/" never is.
TEST(GbkBytes, SeparatorsAreFoundBetweenCharactersOnly) {
  const struct {
    const char* name;
    std::string path;
    // npos when no separator stands between characters, as in the last row, whose only 0x5C is a
    // second byte.
    size_t lastSeparator;
    std::string withSlashes;
  } rows[] = {
      {"plain", "a\\b\\c.txt", 3, "a/b/c.txt"},
      {"slashes count too", "a\\b/c.txt", 3, "a/b/c.txt"},
      {"second byte 0x5C", "data\\\xBB\x5C", 4, "data/\xBB\x5C"},
      {"second byte 0x5C then a name", "\xBB\x5C\\a", 2, "\xBB\x5C/a"},
      {"lead byte before a slash", "a\x81/b", 2, "a\x81/b"},
      {"none", "\xBB\x5C", std::string::npos, "\xBB\x5C"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(LastGbkSeparator(row.path), row.lastSeparator) << row.name;
    std::string converted = row.path;
    GbkBackslashesToSlashes(converted);
    EXPECT_EQ(converted, row.withSlashes) << row.name;
  }
}
