// The launcher self-update from an offline package: the files it brought
// are installed without a request, with their usage reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/path.h"
#include "tests/launcher/update/engine_launcher_update_fixture.h"

namespace {

using engine_test::InstallClient;
using engine_test::ReportCodes;
using launcher_update_test::kInstalledDll;
using launcher_update_test::LauncherLoopTest;
using launcher_update_test::ListOf;
using launcher_update_test::UpdateFileOf;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Package mode: the files come with the package as "PatchTemp" + path + ".gz",
// nothing is fetched.
TEST_F(LauncherLoopTest, PackageModeInstallsTheFilesThePackageBrought) {
  // unpackedPresent writes a second copy without ".gz"; installed is the content a.dll must hold
  // afterwards.
  struct Row {
    const char* name;
    bool unpackedPresent;  // "PatchTemp\\bin\\a.dll" already there (older)
    const char* installed;
  } rows[] = {
      {"only the packed copy: copied, deleted, installed", false, "from package"},
      {"both present: the older unpacked copy is installed, the packed one deleted", true, "older copy"},
  };
  // Installed once for all rows; each row below resets the lists and PatchTemp files itself.
  InstallClient("7", "http://127.0.0.1:9/none", "http://127.0.0.1:9/none");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    received_.clear();
    platform::fs::DeleteFile(platform::FromNativePath(dir_ / "tally.txt"));
    WriteFile(dir_ / "LauncherCfg/LauncherFileList.xml", ListOf({kInstalledDll}));
    WriteFile(dir_ / "LauncherCfg/PatchTemp/LauncherFileList.xml",
              ListOf({"FileName=\"..\\bin\\a.dll\" MD5=\"p1\" Size=\"12\""}));
    // Clears the previous row's package files, so only this row's copies are present.
    platform::fs::DeleteTree(dir_.path() + "/LauncherCfg/PatchTemp/bin");
    WriteFile(dir_ / "LauncherCfg/PatchTemp/bin/a.dll.gz", UpdateFileOf("from package"));
    // When both copies exist, the test expects the unpacked one to be installed and the packed one
    // to be deleted.
    if (row.unpackedPresent) WriteFile(dir_ / "LauncherCfg/PatchTemp/bin/a.dll", UpdateFileOf("older copy"));
    NewEngine();
    ASSERT_TRUE(Init());
    // Package mode is set before the stage starts, and the loop is entered directly at the list
    // stage.
    engine_->SetPackageMode(true);
    ASSERT_TRUE(engine_->StartStage(&CUpdateModule::FetchLauncherListThread));
    ASSERT_TRUE(RunUntil(LM_PREPARE_CLIENT_DOWNLOAD));

    EXPECT_EQ(ReadFile(dir_ / "a.dll"), row.installed);
    EXPECT_FALSE(platform::fs::Exists(platform::FromNativePath(dir_ / "LauncherCfg/PatchTemp/bin/a.dll.gz")));
    EXPECT_NE(InstalledList().find("MD5=\"p1\""), std::string::npos) << InstalledList();
    // Both rows expect the same six report codes.
    EXPECT_EQ(ReportCodes(dir_ / "tally.txt"), (std::vector<int>{3120, 3129, 3130, 3139, 3120, 3129}));
    // Files taken from the package are not counted as downloaded bytes.
    EXPECT_EQ(engine_->GetDownloadedLauncherBytes(), 0u);
  }
}

}  // namespace
