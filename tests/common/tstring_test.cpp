/*
 * Pins down _tstringA by example: substring and search calls that clamp their counts and return -1
 * when nothing is found, Replace and ReplaceChar with their counts, ASCII-only lowering that steps
 * over two-byte GBK characters, Split, Format with its expected conversion count,
 * CountFormatConversions, ToInt, and the conversions between GBK, UTF-16 and UTF-8.
 */
#include "common/tstring.h"

#include <gtest/gtest.h>

namespace {

TEST(TStringA, EditingOperations) {
  _tstringA five("abcde");
  // A count larger than the length clamps to the whole string instead of failing.
  EXPECT_EQ(_tstringA("ab").Right(3), "ab");
  EXPECT_EQ(five.Right(2), "de");
  EXPECT_EQ(five.Left(9), "abcde");
  EXPECT_EQ(five.Left(2), "ab");
  EXPECT_EQ(five.Mid(3, 10), "de");
  // A start past the end gives an empty string.
  EXPECT_EQ(five.Mid(7, 1), "");
  EXPECT_EQ(five.Find('c'), 2);
  EXPECT_EQ(five.Find('a', 10), -1);
  // Find looks forward from the given index, so the 'a' at 0 is not seen from 1, and a start past
  // the end gives -1.
  EXPECT_EQ(five.Find('a', 1), -1);
  EXPECT_EQ(five.Find("cd", 0), 2);
  EXPECT_EQ(_tstringA("a\\b\\c").ReverseFind('\\'), 3);
  EXPECT_EQ(five.ReverseFind('z'), -1);
  EXPECT_EQ(_tstringA(static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(_tstringA(-42), "-42");
}

TEST(TStringA, ReplaceSearchesOnAfterTheInsertedText) {
  _tstringA s("aXa");
  // After each match the search resumes past the inserted "aa", so the new 'a' is never matched
  // again: two replacements and no endless loop.
  EXPECT_EQ(s.Replace("a", "aa"), 2);
  EXPECT_EQ(s, "aaXaa");
  // An empty pattern replaces nothing and reports 0.
  EXPECT_EQ(s.Replace("", "b"), 0);
  _tstringA path("a/b/c");
  EXPECT_EQ(path.ReplaceChar('/', '\\'), 2);
  EXPECT_EQ(path, "a\\b\\c");
  EXPECT_EQ(path.ReplaceChar('x', 'x'), 0);
}

TEST(TStringA, MakeLowerLowersAsciiCapitalsOnly) {
  _tstringA s("ABC.Zip");
  EXPECT_EQ(s.MakeLower(), "abc.zip");
  // "門鐵" (E9 54, E8 46): second bytes that look like capitals are part of
  // their characters and stay; a lead byte at the very end has no second byte.
  _tstringA gbk(
      "\xE9\x54Z\xE8\x46\xD6\xD0"
      "A\x81");
  // Only Z and A are lowered; 54 and 46 stay as second bytes of their characters, and the lone
  // trailing 0x81 is kept unchanged.
  EXPECT_EQ(gbk.MakeLower(),
            "\xE9\x54z\xE8\x46\xD6\xD0"
            "a\x81");
  EXPECT_EQ(_tstringA("Data.VSK").CompareNoCase("data.vsk"), 0);
  EXPECT_LT(_tstringA("A").CompareNoCase("b"), 0);
}

TEST(TStringA, SplitKeepsInnerEmptyPiecesButNoTrailingOne) {
  struct Case {
    const char* text;
    std::vector<_tstringA> pieces;
  } cases[] = {
      {"a,,b,", {"a", "", "b"}}, {"", {}}, {",", {""}}, {"1.0.1|1.0.2", {"1.0.1|1.0.2"}}, {"x", {"x"}},
  };
  // A trailing separator adds no empty piece, an empty text gives no pieces and a lone separator
  // gives one empty piece.
  for (const auto& c : cases) EXPECT_EQ(_tstringA(c.text).Split(','), c.pieces) << c.text;
}

TEST(TStringA, FormatChecksTheConversionCount) {
  _tstringA s("old");
  EXPECT_TRUE(s.Format(2, "%d-%d", 3, 4));
  EXPECT_EQ(s, "3-4");
  // When the format holds a different number of conversions than the count given, Format returns
  // false and leaves the string empty.
  EXPECT_FALSE(s.Format(1, "%d-%d", 3, 4));
  EXPECT_EQ(s, "");
  EXPECT_TRUE(s.Format(1, "100%% of %d", 5));
  EXPECT_EQ(s, "100% of 5");
  s = "x";
  // Formats come from data at run time; these are checked, not trusted.
  const char* trailingPercent = "50%";
  const char* empty = "";
  // A format ending in a lone percent counts as malformed, so the earlier "x" is cleared.
  EXPECT_FALSE(s.Format(0, trailingPercent));
  EXPECT_EQ(s, "");
  EXPECT_FALSE(s.Format(0, empty));
  EXPECT_TRUE(s.Format(0, "done %%"));
  EXPECT_EQ(s, "done %");
  std::string big(5000, 'q');
  // Output is not cut at some fixed buffer size: all 5000 bytes come through.
  EXPECT_TRUE(s.Format(1, "%s", big.c_str()));
  EXPECT_EQ(s.size(), 5000u);
}

TEST(TStringA, CountFormatConversions) {
  EXPECT_EQ(CountFormatConversions("%s%d%u"), 3);
  EXPECT_EQ(CountFormatConversions("%%%d"), 1);
  // A lone trailing % and a null format both give -1, while %% counts as no conversion.
  EXPECT_EQ(CountFormatConversions("abc%"), -1);
  EXPECT_EQ(CountFormatConversions("abc%%"), 0);
  EXPECT_EQ(CountFormatConversions(nullptr), -1);
}

TEST(TStringA, ToIntReadsLikeTheRuntimeLibrary) {
  struct Case {
    const char* text;
    int64_t value;
  } cases[] = {{" -12ab", -12}, {"", 0}, {"abc", 0}, {"+7", 7}, {"12", 12}, {"9999999999", 9999999999LL}};
  // Leading spaces and a sign are read, reading stops at the first non-digit, and a value past 32
  // bits survives in the 64-bit result.
  for (const auto& c : cases) EXPECT_EQ(_tstringA(c.text).ToInt(), c.value) << c.text;
}

TEST(TStringConversion, GbkUtf16Utf8) {
  const char zhong[] = "\xD6\xD0";  // 中
  EXPECT_EQ(_tstringA(zhong).ToUtf8(), "\xE4\xB8\xAD");
  EXPECT_EQ(_tstringA("").ToUtf8(), "");
  _tstringW wide(zhong);
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_EQ(wide[0], u'\u4E2D');
  EXPECT_EQ(_tstringA(wide), zhong);
  // A character GBK cannot hold becomes the default character.
  EXPECT_EQ(_tstringA(u"a\u0E01b"), "a?b");
  // ASCII bytes around the GBK character convert one for one.
  EXPECT_EQ(_tstringA("A\xD6\xD0z").ToUtf8(), "A\xE4\xB8\xADz");
}

}  // namespace
