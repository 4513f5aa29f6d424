/*
 * Tests the list of file digests in a full package. Parse reads sha256sum text into entries keyed
 * by a backslashed name, and Line writes one entry back in the same form. Check compares a set of
 * unpacked files under a folder against those entries. A table of texts checks Parse for its entry
 * count or for a refusal that names a line. Check is given lists parsed first, and must return an
 * empty text on a match or a reason naming the file at fault.
 */
#include "launcher/update/full_package_manifest.h"

#include <gtest/gtest.h>

#include <string>

#include "launcher/update/release_signature.h"
#include "tests/launcher/update/update_test_support.h"

namespace {

namespace manifest = full_package_manifest;
using testing_support::WriteFile;
using update_test::UpdateFolderTest;

// SHA-256 of "abc" and of nothing, as sha256sum prints them.
const std::string kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::string kEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(FullPackageManifest, ReadsSha256sumLinesAndRefusesAnythingElse) {
  struct Case {
    const char* name;
    std::string text;
    size_t entries;  // SIZE_MAX: refused
  } const cases[] = {
      {"text mode", kAbc + "  Install/Tarn/Bin/a.dat\n", 1},
      {"binary mode, CRLF, no last line end", kAbc + " *Install/Tarn/a\r\n" + kEmpty + "  Install/Tarn/b", 2},
      {"empty list", "", 0},
      {"name with blanks", kAbc + "  Install/Tarn/a b .dat\n", 1},
      {"upper-case digest",
       "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD  Install/Tarn/a\n", 1},
      {"one blank only", kAbc + " Install/Tarn/a\n", SIZE_MAX},
      {"no name", kAbc + "  \n", SIZE_MAX},
      {"short digest", kAbc.substr(2) + "  Install/Tarn/a\n", SIZE_MAX},
      {"not hex", "zz" + kAbc.substr(2) + "  Install/Tarn/a\n", SIZE_MAX},
      {"blank line", kAbc + "  Install/Tarn/a\n\n", SIZE_MAX},
      {"listed twice, once with backslashes", kAbc + "  Install/Tarn/a\n" + kEmpty + "  Install\\Tarn\\a\n",
       SIZE_MAX},
      {"zero byte in the name", kAbc + "  Install/Tarn/a" + std::string(1, '\0') + "b\n", SIZE_MAX},
      {"carriage return in the name", kAbc + "  Install/Tarn/a\r\r\n", SIZE_MAX},
  };
  // A row's count of SIZE_MAX means refused, so one field holds both the verdict and the count,
  // and 0 is still a valid count for the empty list.
  for (const Case& c : cases) {
    manifest::Entries entries;
    std::string why;
    const bool parsed = manifest::Parse(c.text, entries, why);
    // A parse must succeed exactly when the row expects a count, and the reason is printed either
    // way so a wrong verdict shows why.
    EXPECT_EQ(parsed, c.entries != SIZE_MAX) << c.name << ": " << why;
    if (parsed) {
      EXPECT_EQ(entries.size(), c.entries) << c.name;
    } else {
      // Every refusal must locate its fault with the text "line ", so changes to Parse have to
      // keep their reasons pointing at a line.
      EXPECT_NE(why.find("line "), std::string::npos) << c.name << ": " << why;
    }
  }
  manifest::Entries entries;
  std::string why;
  // The list uses slashes but the key uses backslashes, which is why the lookup below uses the
  // backslashed name.
  ASSERT_TRUE(manifest::Parse(kAbc + "  Install/Tarn/Bin/a.dat\n", entries, why));
  ASSERT_EQ(entries.count("Install\\Tarn\\Bin\\a.dat"), 1u);
  // The entry keeps the 32 raw digest bytes, so turning them back into hex must give the lowercase
  // text that was read in.
  EXPECT_EQ(release_signature::ToHex(entries.begin()->second.data(), 32), kAbc);
  // What the release tool writes reads back the same.
  EXPECT_EQ(manifest::Line(entries.begin()->second, "Install\\Tarn\\Bin\\a.dat"),
            kAbc + "  Install/Tarn/Bin/a.dat\n");
}

// This fixture takes UpdateFolderTest's setup unchanged, and the files below are written by
// relative path.
class FullPackageManifestCheck : public UpdateFolderTest {};

TEST_F(FullPackageManifestCheck, TheFilesMustBeExactlyTheListedOnes) {
  // A file of "abc" and an empty file match kAbc and kEmpty, so the list below describes them
  // exactly.
  WriteFile("x/Install/Tarn/a", "abc");
  WriteFile("x/Install/Tarn/Bin/e", "");
  const std::string folder = "x\\";
  const std::string list = kAbc + "  Install/Tarn/a\n" + kEmpty + "  Install/Tarn/Bin/e\n";
  struct Case {
    const char* name;
    std::string list;
    // These are the unpacked paths passed to Check, all with the folder prefix "x\\", while the
    // list names leave that prefix out.
    std::set<std::string> files;
    const char* why;  // empty: accepted
  } const cases[] = {
      {"as listed", list, {"x\\Install\\Tarn\\a", "x\\Install\\Tarn\\Bin\\e"}, ""},
      {"content differs",
       kEmpty + "  Install/Tarn/a\n" + kEmpty + "  Install/Tarn/Bin/e\n",
       {"x\\Install\\Tarn\\a", "x\\Install\\Tarn\\Bin\\e"},
       "Install\\Tarn\\a differs"},
      {"file not listed",
       kAbc + "  Install/Tarn/a\n",
       {"x\\Install\\Tarn\\a", "x\\Install\\Tarn\\Bin\\e"},
       "Install\\Tarn\\Bin\\e is not in"},
      {"listed file missing", list, {"x\\Install\\Tarn\\a"}, "Install\\Tarn\\Bin\\e is listed"},
      {"listed file unreadable",
       list + kEmpty + "  Install/Tarn/gone\n",
       {"x\\Install\\Tarn\\a", "x\\Install\\Tarn\\Bin\\e", "x\\Install\\Tarn\\gone"},
       "Install\\Tarn\\gone cannot be read"},
  };
  for (const Case& c : cases) {
    manifest::Entries entries;
    std::string why;
    ASSERT_TRUE(manifest::Parse(c.list, entries, why)) << c.name << ": " << why;
    // Check returns an empty text on success and otherwise a reason that must contain the row's
    // fragment. For example, "gone" is listed and passed in files but never written, so it cannot
    // be read.
    const std::string result = manifest::Check(entries, c.files, folder);
    if (*c.why == '\0') {
      EXPECT_EQ(result, "") << c.name;
    } else {
      EXPECT_NE(result.find(c.why), std::string::npos) << c.name << ": " << result;
    }
  }
}

}  // namespace
