// Where a package's entries are written, decided before any is.
#include "launcher/update/unzip_plan.h"

#include <gtest/gtest.h>

namespace {

// Each entry maps to a lower-case, backslash path under the temp folder, or, when a destination is
// given, every entry maps to that one file. A single entry with a parent step, a leading slash or
// a drive letter leaves no targets at all and is named in refused, even after good entries.
TEST(UnzipPlan, TargetsAreLowerCaseUnderPatchTempAndOneUnsafeNameRefusesAll) {
  const _tstringA temp = "C:\\Game\\Bin\\LauncherCfg\\PatchTemp\\";
  struct Row {
    const char* name;
    std::vector<_tstringA> names;
    _tstringA destination;
    std::vector<_tstringA> targets;
    _tstringA refused;
  } rows[] = {
      {"capitals and slashes",
       {"Bin/Launcher.EXE.gz", "version.ini"},
       "",
       {temp + "bin\\launcher.exe.gz", temp + "version.ini"},
       ""},
      // "門" is E9 54 ('T'), "表" B1 ED; the second byte is no capital.
      {"GBK second bytes kept", {"Data/\xE9\x54\xB1\xED.TXT"}, "", {temp + "data\\\xE9\x54\xB1\xED.txt"}, ""},
      {"one file for every entry",
       {"A.bin", "b/B.bin"},
       "D:\\x\\One.bin",
       {"D:\\x\\One.bin", "D:\\x\\One.bin"},
       ""},
      {"parent folder after good entries", {"a.txt", "b/../../c.txt"}, "", {}, "b/../../c.txt"},
      {"absolute", {"/etc/passwd"}, "", {}, "/etc/passwd"},
      {"drive letter", {"c:evil.txt"}, "", {}, "c:evil.txt"},
      {"refused with a destination too", {"../up.bin"}, "D:\\x\\One.bin", {}, "../up.bin"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const UnzipPlan plan = PlanUnzip(row.names, row.destination, temp);
    std::vector<_tstringA> targets;
    // Only the target paths are compared; other UnzipTarget fields are not checked.
    for (const UnzipTarget& t : plan.targets) targets.push_back(t.target);
    EXPECT_EQ(targets, row.targets);
    EXPECT_EQ(plan.refused, row.refused);
  }
}

}  // namespace
