// The delta index as published and as a hostile server might serve it.
#include "launcher/update/delta_index.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using delta_index::Entry;

// 32-character strings of a single hex letter, shaped like MD5 hex digests; the row that uses 'g'
// is not hex.
const std::string kNew(32, 'a'), kOld(32, 'b'), kOlder(32, 'c'), kDigest(32, 'd');

Entry Good(const std::string& base) {
  // Target MD5 and size 5000, base MD5 and size 4000, the delta's name derived from the pair,
  // delta size 300 and delta MD5.
  return Entry{kNew, 5000, base, 4000, delta_index::DeltaName(kNew, base), 300, kDigest};
}

TEST(DeltaIndex, WhatIsPrintedReadsBack) {
  const std::vector<Entry> entries = {Good(kOld), Good(kOlder)};
  const std::string text = delta_index::Print(entries);
  // Delta files are named deltas/<target MD5>/<base MD5>.zst.
  EXPECT_NE(text.find("Name=\"deltas/" + kNew + "/" + kOld + ".zst\""), std::string::npos) << text;
  delta_index::Index index;
  ASSERT_TRUE(delta_index::Parse(text, index));
  EXPECT_EQ(index.dropped, 0u);
  // Entries are grouped by target MD5, so both deltas sit under kNew.
  ASSERT_EQ(index.byTarget.count(kNew), 1u);
  const std::vector<Entry>& read = index.byTarget.at(kNew);
  ASSERT_EQ(read.size(), 2u);
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].baseMd5, entries[i].baseMd5);
    EXPECT_EQ(read[i].name, entries[i].name);
    EXPECT_EQ(read[i].size, 5000u);
    EXPECT_EQ(read[i].baseSize, 4000u);
    EXPECT_EQ(read[i].deltaSize, 300u);
    EXPECT_EQ(read[i].deltaMd5, kDigest);
  }
  delta_index::Index empty;
  // An empty list still prints a document that parses, giving an empty index.
  EXPECT_TRUE(delta_index::Parse(delta_index::Print({}), empty));
  EXPECT_TRUE(empty.byTarget.empty());
}

// Each entry breaking a rule is dropped whole; the good one beside it stays.
TEST(DeltaIndex, EntriesBreakingARuleAreDropped) {
  // Copies a good entry for kOld and applies one change to it.
  const auto with = [](auto change) {
    Entry entry = Good(kOld);
    change(entry);
    return entry;
  };
  const struct {
    const char* what;
    Entry entry;
  } rows[] = {
      {"a name of its own", with([](Entry& e) { e.name = "../../etc/passwd"; })},
      {"a name for another pair", with([](Entry& e) { e.name = delta_index::DeltaName(kNew, kOlder); })},
      {"no MD5", with([](Entry& e) { e.md5 = "x"; })},
      {"a base that is no MD5", with([](Entry& e) { e.baseMd5 = std::string(32, 'g'); })},
      {"its own base", with([](Entry& e) { e.baseMd5 = kNew, e.name = delta_index::DeltaName(kNew, kNew); })},
      {"a delta no smaller than the file", with([](Entry& e) { e.deltaSize = 5000; })},
      {"an empty delta", with([](Entry& e) { e.deltaSize = 0; })},
      {"a pair beyond the span", with([](Entry& e) { e.size = 0xFFFFFFF0; })},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    Entry good = Good(kOlder);
    delta_index::Index index;
    // Each bad entry is printed next to a good one for kOlder; parsing succeeds, drops one entry
    // and keeps only kOlder's.
    ASSERT_TRUE(delta_index::Parse(delta_index::Print({r.entry, good}), index));
    EXPECT_EQ(index.dropped, 1u);
    ASSERT_EQ(index.byTarget.size(), 1u);
    ASSERT_EQ(index.byTarget.begin()->second.size(), 1u);
    EXPECT_EQ(index.byTarget.begin()->second[0].baseMd5, kOlder);
  }
  const std::string text = delta_index::Print({Good(kOld)});
  const std::pair<const char*, std::string> sizes[] = {
      {"a sign", "Size=\"+5000\""}, {"beyond 32 bits", "Size=\"4294967296\""}, {"blank", "Size=\"\""}};
  for (const auto& [what, size] : sizes) {
    SCOPED_TRACE(what);
    std::string edited = text;
    // Swaps the 11 characters of Size="5000", the only attribute with that value, for each bad
    // text.
    edited.replace(edited.find("Size=\"5000\""), 11, size);
    delta_index::Index index;
    ASSERT_TRUE(delta_index::Parse(edited, index));
    EXPECT_EQ(index.dropped, 1u);
  }
}

TEST(DeltaIndex, NoDocumentIsNoIndex) {
  for (const std::string& text : {std::string(), std::string("not xml"), std::string("<Other/>"),
                                 std::string("<Root>\0<Delta/></Root>", 22)}) {
    delta_index::Index index;
    EXPECT_FALSE(delta_index::Parse(text, index)) << text;
  }
}

}  // namespace
