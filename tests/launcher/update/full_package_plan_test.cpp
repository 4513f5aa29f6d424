// The client names of a full package's files, and the refusals decided
// before anything moves.
#include "launcher/update/full_package_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/path.h"
#include "tests/support/temp_dir.h"

namespace {

// One row holds a name relative to the extraction folder and the client name FullPackageClientName
// must give for it.
struct NameRow {
  const char* relative;
  const char* client;  // empty: refused
};

class FullPackageNameTest : public ::testing::TestWithParam<NameRow> {};

TEST_P(FullPackageNameTest, ClientName) {
  EXPECT_EQ(FullPackageClientName(GetParam().relative), GetParam().client) << GetParam().relative;
}

// The rows cover both kinds of slash and collapsed doubled separators. They lower the case below
// Install\Tarn and keep a repeated Install\Tarn as ordinary folders. They refuse a wrong prefix,
// climbing out, a drive letter, a dotted component with blanks and an empty remainder.
INSTANTIATE_TEST_SUITE_P(
    Names, FullPackageNameTest,
    ::testing::Values(NameRow{"Install\\Tarn\\Bin\\Data.pak", "bin\\data.pak"},
                      NameRow{"Install/Tarn/Skin Pack/Bg 1.PNG", "skin pack\\bg 1.png"},
                      NameRow{"Install\\\\Tarn\\\\Bin\\\\\\\\A.DLL", "bin\\a.dll"},
                      // GBK: the second byte of a character may be 0x5C or look like a capital.
                      NameRow{"Install\\Tarn\\\xD6\xD0\xCE\xC4\\\x95\\X.TXT",
                              "\xD6\xD0\xCE\xC4\\\x95\\x.txt"},
                      NameRow{"Install\\Tarn\\\x95\x5C\x5C.TXT", "\x95\x5C\x5C.txt"},
                      NameRow{"Install\\Tarn\\A\\Install\\Tarn\\B.txt", "a\\install\\tarn\\b.txt"},
                      NameRow{"Other\\Bin\\Data.pak", ""}, NameRow{"Install\\Tarn\\..\\..\\evil.dll", ""},
                      NameRow{"Install\\Tarn\\Bin\\..\\..\\evil.dll", ""},
                      NameRow{"Install\\Tarn\\C:\\evil.dll", ""}, NameRow{"Install\\Tarn\\. .\\evil.dll", ""},
                      NameRow{"Install\\Tarn\\", ""}),
    [](const ::testing::TestParamInfo<NameRow>& info) { return "Row" + std::to_string(info.index); });

TEST(FullPackagePlanTest, FilesOutsideTheExtractionFolderAreRefused) {
  testing_support::TempDir dir;
  const std::string client = platform::FromNativePath(dir.path()) + "\\";
  const std::string extraction = client + "Install\\";
  // Only the first path lies below the extraction folder and stays inside it. The path outside the
  // extraction folder and the one climbing out with .. are refused rather than moved.
  const FullPackagePlan plan =
      PlanFullPackageMoves({extraction + "Install\\Tarn\\Bin\\A.dll", client + "Other\\B.dll",
                            extraction + "Install\\Tarn\\..\\x"},
                           extraction, client);
  ASSERT_EQ(plan.moves.size(), 1u);
  EXPECT_EQ(plan.moves[0].to, client + "bin\\a.dll");
  // Both refused paths are counted, so no refusal is dropped without a trace.
  EXPECT_EQ(plan.refused.size(), 2u);
}

}  // namespace
