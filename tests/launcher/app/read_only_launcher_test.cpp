// A read-only "launcher.exe" replaced by either way a new launcher arrives:
// the launcher's own update and a loose file of a client update. The new copy
// is written as "launcher.exe.new", and the restart through it (start-up of
// the copy) puts it in place of the old program.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "launcher/app/self_update_apply.h"
#include "platform/fs.h"
#include "platform/message_box.h"
#include "tests/launcher/update/engine_test_support.h"
#include "tests/support/pack_bytes.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

enum class Way { kLauncherUpdate, kClientLooseFile };

struct ReadOnlyCase {
  const char* name;
  Way way;
  bool staleReadOnlyCopy;  // a read-only "launcher.exe.new" of an earlier attempt
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.name; }

class ReadOnlyLauncherTest : public engine_test::EngineTest,
                             public ::testing::WithParamInterface<ReadOnlyCase> {
 protected:
  // Installs the new program through the engine's launcher stage.
  void ByLauncherUpdate() {
    engine_test::InstallClient("7", "http://127.0.0.1:1/", "http://127.0.0.1:1/");
    ASSERT_TRUE(Init());
    WriteFile("LauncherCfg/PatchTemp/LauncherFileList.xml",
              "<Root><File FileName=\"..\\bin\\launcher.exe\" MD5=\"n\" Size=\"11\"/></Root>");
    WriteFile("LauncherCfg/PatchTemp/bin/launcher.exe", pack_bytes::UpdateFileBytes(kNewProgram));
    engine_->CompareLauncherFileList();
    ASSERT_EQ(engine_->GetLauncherChanges().size(), 1u);
    ASSERT_TRUE(engine_->StartStage(&CUpdateModule::InstallLauncherFilesThread));
    ASSERT_TRUE(RunUntil(LM_RESTART_LAUNCHER)) << ModuleLog();
    EXPECT_NE(ReadFile(dir_ / "LauncherCfg/LauncherFileList.xml").find("MD5=\"n\""), std::string::npos);
  }

  // Installs it as a loose file of a client update.
  void ByClientLooseFile() {
    WriteFile("PatchTemp/bin/launcher.exe", pack_bytes::UpdateFileBytes(kNewProgram));
    CPackageInstaller installer;
    installer.SetMessageBoxCallback(
        [](const std::string& text, const std::string&) { ADD_FAILURE() << "box: " << text; });
    installer.SetBaseFolder(LauncherFolder() + "PatchTemp\\");
    ASSERT_TRUE(installer.InstallFiles({"#bin\\launcher.exe.gz"}));
    EXPECT_TRUE(installer.LauncherReplaced());
  }

  static constexpr char kNewProgram[] = "new program";
};

TEST_P(ReadOnlyLauncherTest, IsReplacedThroughTheRestart) {
  WriteFile(dir_ / "launcher.exe", "old program");
  ASSERT_TRUE(platform::fs::SetReadOnly("launcher.exe", true));
  if (GetParam().staleReadOnlyCopy) {
    WriteFile(dir_ / "launcher.exe.new", "an earlier copy");
    ASSERT_TRUE(platform::fs::SetReadOnly("launcher.exe.new", true));
  }
  if (GetParam().way == Way::kLauncherUpdate)
    ByLauncherUpdate();
  else
    ByClientLooseFile();
  ASSERT_EQ(ReadFile(dir_ / "launcher.exe.new"), kNewProgram);

  // The restart: the copy starts and takes the old program's place.
  std::vector<std::string> boxes;
  platform::ScopedMessageBoxHandler recorder([&](const platform::MessageBoxRequest& box) {
    boxes.push_back(box.text);
    return platform::MessageBoxAnswer::Ok;
  });
  const SelfUpdateOutcome outcome =
      ApplyPendingSelfUpdate("launcher.exe.new", LauncherFolder() + "launcher.exe.new", "");
  EXPECT_NE(outcome, SelfUpdateOutcome::DeleteFailed);
  EXPECT_NE(outcome, SelfUpdateOutcome::CopyFailed);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(ReadFile(dir_ / "launcher.exe"), kNewProgram);
}

std::string CaseName(const ::testing::TestParamInfo<ReadOnlyCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Ways, ReadOnlyLauncherTest,
    ::testing::Values(ReadOnlyCase{"LauncherUpdate", Way::kLauncherUpdate, false},
                      ReadOnlyCase{"LauncherUpdateOverAReadOnlyCopy", Way::kLauncherUpdate, true},
                      ReadOnlyCase{"ClientLooseFile", Way::kClientLooseFile, false},
                      ReadOnlyCase{"ClientLooseFileOverAReadOnlyCopy", Way::kClientLooseFile, true}),
    CaseName);

}  // namespace
