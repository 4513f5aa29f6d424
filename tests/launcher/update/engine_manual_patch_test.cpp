// Offline update packages in the engine: unpacked into "PatchTemp", checked
// by their "version.ini" against the installed client, refused when broken.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/md5.h"
#include "common/scramble_key.h"
#include "launcher/update/update_texts.h"
#include "platform/message_box.h"
#include "tests/launcher/update/engine_manual_patch_fixture.h"
#include "tests/launcher/update/signed_release_fixture.h"

namespace {

namespace fs = std::filesystem;
using engine_test::PublishedCfg;
using manual_patch_test::BadChecksum;
using manual_patch_test::kNpos;
using manual_patch_test::ManualPatchTest;
using manual_patch_test::PackageOf;
using testing_support::ReadFile;
using testing_support::WriteFile;
using zip_fixtures::Entry;
using zip_fixtures::RawEntry;

std::set<std::string> ListedNames(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::u8path(folder)))
    names.insert(entry.path().filename().u8string());
  return names;
}

// The package's endings: each row is a package and what the engine does.
TEST_F(ManualPatchTest, VersionFileDecidesTheEnding) {
  struct Row {
    const char* name;
    std::vector<RawEntry> entries;
    uint32_t ending;
    bool box;
    std::vector<std::string> logged;
  } rows[] = {
      {"made for the installed version", PackageOf("2016.05.03|2016.06.01"), LM_START_CHECK, false, {}},
      {"already applied",
       PackageOf("2016.04.01|2016.05.03"),
       LM_FINISH,
       false,
       {update_texts::kManualPackageMismatch, update_texts::kAlreadyLatest}},
      {"for another version",
       PackageOf("0.9.9|1.0.0"),
       LM_CLOSE,
       true,
       {update_texts::kManualPackageMismatch}},
      {"a line end belongs to the target version",
       PackageOf("2016.04.01|2016.05.03\r\n"),
       LM_CLOSE,
       true,
       {update_texts::kManualPackageMismatch}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The last engine's log is closed first: Windows deletes no open file.
    NewEngine();
    fs::remove_all(fs::u8path(PatchTemp()));
    received_.clear();
    single_.clear();
    total_.clear();
    std::vector<platform::MessageBoxRequest> boxes;
    platform::ScopedMessageBoxHandler handler([&](const platform::MessageBoxRequest& box) {
      boxes.push_back(box);
      return platform::MessageBoxAnswer::Ok;
    });
    ASSERT_TRUE(zip_fixtures::WriteZip(Package(), row.entries));
    ASSERT_TRUE(InitRecording());
    engine_->StartManualPatch(platform::FromNativePath(Package()));
    ASSERT_TRUE(RunUntil(row.ending)) << Logs();
    // Package mode begins only with a package that passed its checks.
    EXPECT_EQ(engine_->IsPackageMode(), row.ending == LM_START_CHECK);
    EXPECT_EQ(received_, std::vector<uint32_t>{row.ending});
    const std::string logs = Logs();
    for (const std::string& text : row.logged) EXPECT_NE(logs.find(text), kNpos) << logs;
    EXPECT_NE(logs.find("Manualpak file decompress succeed!"), kNpos) << logs;
    EXPECT_EQ(ErrorLogWritten(), row.ending != LM_START_CHECK)
        << "an ending other than the chain closes the log";
    ASSERT_EQ(boxes.size(), row.box ? 1u : 0u);
    if (row.box) {
      EXPECT_EQ(boxes[0].text, update_texts::kManualPackageMismatch);
      EXPECT_EQ(boxes[0].title, update_texts::kErrorTitle);
    }
    if (row.ending == LM_START_CHECK) {
      // Every entry in lower case under its folder.
      EXPECT_EQ(ReadFile(PatchTemp("bin/launcher.exe.gz")), "launcher bytes");
      // As the folder lists it: Windows finds "Bin" as "bin" too.
      EXPECT_EQ(ListedNames(PatchTemp()).count("Bin"), 0u);
      EXPECT_EQ(ListedNames(PatchTemp()).count("bin"), 1u);
    } else {
      // A package that is not applied leaves nothing to go on with.
      EXPECT_FALSE(fs::exists(PatchTemp("bin"))) << "its files are gone";
      EXPECT_FALSE(fs::exists(PatchTemp("version.ini")));
    }
    EXPECT_EQ(single_, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(total_, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(ReadFile(dir_ / "LauncherCfg/NewUpdateCfg.xml").find("2016.06.01"), kNpos)
        << "the installed configuration is not touched";
  }
}

// Packages that cannot be applied: the reason is logged and shown, the log
// closed as an error log, the window told, and nothing installed. A
// refused name refuses the whole package before anything is written.
TEST_F(ManualPatchTest, BrokenPackagesFailBeforeTheChain) {
  std::string damaged;
  {
    ASSERT_TRUE(zip_fixtures::WriteZip(Package(), PackageOf("2016.05.03|2016.06.01")));
    damaged = ReadFile(Package());
    damaged.resize(damaged.size() / 2);
  }
  struct Row {
    const char* name;
    std::vector<RawEntry> entries;  // empty: `damaged` is the package
    const char* shown;
    std::string logged;
  } rows[] = {
      {"no version file",
       {Entry("Bin/Launcher.EXE.gz", "launcher bytes")},
       "package has no version file",
       "not found: "},
      {"a damaged archive", {}, "package not unpacked", "Error: cannot open file"},
      {"an entry whose data fails its checksum",
       {Entry("Bin/Launcher.EXE.gz", "launcher bytes"), BadChecksum(Entry("data/a.pak.gz", "pack bytes")),
        Entry("version.ini", "2016.05.03|2016.06.01")},
       "package not unpacked",
       "Error:unzip data/a.pak.gz to "},
      {"an entry leading out of PatchTemp",
       {Entry("version.ini", "2016.05.03|2016.06.01"), Entry("Bin/Launcher.EXE.gz", "launcher bytes"),
        Entry("bin/../../../escaped.txt", "outside")},
       "package not unpacked",
       "Error:unzip bin/../../../escaped.txt refused"},
      {"an absolute entry",
       {Entry("version.ini", "2016.05.03|2016.06.01"), Entry("/tmp/escaped.txt", "outside")},
       "package not unpacked",
       "Error:unzip /tmp/escaped.txt refused"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The last engine's log is closed first: Windows deletes no open file.
    NewEngine();
    fs::remove_all(fs::u8path(PatchTemp()));
    received_.clear();
    texts_.clear();
    if (row.entries.empty())
      WriteFile(Package(), damaged);
    else
      ASSERT_TRUE(zip_fixtures::WriteZip(Package(), row.entries));
    ASSERT_TRUE(InitRecording());
    // What an earlier package left must not stand in for this one's.
    WriteFile(PatchTemp("version.ini"), "2016.05.03|2016.06.01");
    engine_->StartManualPatch(platform::FromNativePath(Package()));
    ASSERT_TRUE(RunUntil(LM_MANUAL_PATCH_FAILED)) << Logs();
    EXPECT_EQ(received_, std::vector<uint32_t>{LM_MANUAL_PATCH_FAILED});
    const std::string logs = Logs();
    EXPECT_NE(logs.find(row.logged), kNpos) << logs;
    ASSERT_FALSE(texts_.empty());
    EXPECT_EQ(texts_.back().rfind(row.shown, 0), 0u) << texts_.back();
    EXPECT_TRUE(ErrorLogWritten());
    EXPECT_FALSE(fs::exists(dir_ / "escaped.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "LauncherCfg/escaped.txt"));
    EXPECT_FALSE(engine_->IsPackageMode());
    EXPECT_FALSE(fs::exists(PatchTemp("version.ini")));
    EXPECT_FALSE(fs::exists(PatchTemp("bin/launcher.exe.gz"))) << "nothing of it is left";
    EXPECT_FALSE(fs::exists(PatchTemp("data/a.pak.gz")));
  }
}

// A package alone fills "PatchTemp": neither an earlier package's files and
// versions nor a download cut short stands in for its own.
TEST_F(ManualPatchTest, EachPackageStartsFromAnEmptyPatchTemp) {
  WriteFile(PatchTemp("data/a.pak"), "a newer download cut short");
  WriteFile(PatchTemp("old/leftover.gz"), "an earlier package's file");
  std::vector<RawEntry> entries = PackageOf("2016.05.03|2016.06.01");
  entries.push_back(Entry("data/a.pak.gz", "pack bytes"));
  ASSERT_TRUE(zip_fixtures::WriteZip(Package(), entries));
  ASSERT_TRUE(InitRecording());
  engine_->StartManualPatch(platform::FromNativePath(Package()));
  ASSERT_TRUE(RunUntil(LM_START_CHECK)) << Logs();
  EXPECT_FALSE(fs::exists(PatchTemp("data/a.pak")));
  EXPECT_FALSE(fs::exists(PatchTemp("old/leftover.gz")));
  EXPECT_EQ(ReadFile(PatchTemp("data/a.pak.gz")), "pack bytes");
  EXPECT_EQ(engine_->GetPackageTargetVersion(), "2016.06.01");

  // The next package has no version file: the last one's versions are gone.
  received_.clear();
  ASSERT_TRUE(zip_fixtures::WriteZip(Package(), {Entry("Bin/Launcher.EXE.gz", "launcher bytes")}));
  engine_->StartManualPatch(platform::FromNativePath(Package()));
  ASSERT_TRUE(RunUntil(LM_MANUAL_PATCH_FAILED)) << Logs();
  EXPECT_EQ(engine_->GetPackageSourceVersion(), "");
  EXPECT_EQ(engine_->GetPackageTargetVersion(), "");
  EXPECT_FALSE(fs::exists(PatchTemp("data/a.pak.gz")));
}

// With a release key installed, a package without valid signatures is
// refused whole: package mode ends and none of its files stays in
// "PatchTemp", where a later stage in package mode would take them.
TEST_F(ManualPatchTest, ARefusedUnsignedPackageLeavesNothingToGoOnWith) {
  std::string config = ReadFile(dir_ / "LauncherCfg/NewUpdateCfg.xml");
  config.insert(config.find("</Root>"), "<ReleaseKey>" + std::string(64, 'a') + "</ReleaseKey>");
  WriteFile(dir_ / "LauncherCfg/NewUpdateCfg.xml", config);
  ASSERT_TRUE(zip_fixtures::WriteZip(Package(), PackageOf("2016.05.03|2016.06.01")));
  ASSERT_TRUE(InitRecording());
  engine_->StartManualPatch(platform::FromNativePath(Package()));
  ASSERT_TRUE(RunUntil(LM_MANUAL_PATCH_FAILED)) << Logs();
  EXPECT_NE(Logs().find("package ReleaseStatement.txt: no release statement"), kNpos) << Logs();
  EXPECT_FALSE(engine_->IsPackageMode());
  for (const char* name : {"bin/launcher.exe.gz", "NewUpdateCfg.xml", "serverlist.ini", "version.ini"})
    EXPECT_FALSE(fs::exists(PatchTemp(name))) << name;
}

// With a release key installed a package is checked whole before package
// mode begins: its statement, each document by kind, and every update file
// it brings. A refused one leaves package mode off and "PatchTemp" empty.
TEST_F(ManualPatchTest, ASignedPackageIsBelievedOnlyWhole) {
  using release_statement::Kind;
  using signed_release::UpdateFileOf;
  const signed_release::Keys keys = signed_release::Keys::Make();
  const signed_release::Keys otherKeys = signed_release::Keys::Make();
  signed_release::InstallKey(dir_ / "LauncherCfg/NewUpdateCfg.xml", keys);
  const auto md5 = [](const std::string& bytes) {
    CMd5 digest;
    digest.Update(bytes.data(), bytes.size());
    return digest.FinalHex();
  };
  const std::string clientList =
      "<Root><File FileName=\"..\\data\\a.pak\" MD5=\"" + md5("pack file") + "\" Size=\"9\"/></Root>";
  const std::string launcherList = "<Root><File FileName=\"..\\bin\\launcher.exe\" MD5=\"" +
                                   md5("launcher program") + "\" Size=\"16\"/></Root>";
  const std::string serverList = "#ver:9\nserver list\n";
  struct Release {
    int number = 6;
    std::string config = PublishedCfg(6);
    std::string clientList, launcherList, serverList;
    const signed_release::Keys* signer = nullptr;
  };
  const auto statementOf = [](const Release& r) {
    return signed_release::StatementOf(*r.signer, r.number, "2016.06.01",
                                       {{Kind::kConfig, r.config},
                                        {Kind::kClientList, r.clientList},
                                        {Kind::kLauncherList, r.launcherList},
                                        {Kind::kServerList, r.serverList}});
  };
  using Entries = std::map<std::string, std::string>;
  const Release good{6, PublishedCfg(6), clientList, launcherList, serverList, &keys};
  const Entries base = {{"version.ini", "2016.05.03|2016.06.01"},
                        {"NewUpdateCfg.xml", good.config},
                        {"ClientFileList.xml", clientList},
                        {"LauncherFileList.xml", launcherList},
                        {"serverlist.ini", serverList},
                        {"ReleaseStatement.txt", statementOf(good)},
                        {"data/a.pak.gz", UpdateFileOf("pack file")},
                        {"bin/launcher.exe.gz", UpdateFileOf("launcher program")}};
  // A list the package's own statement never named, as a scrambled twin
  // beside a signed document of another kind.
  std::string twin = "<Root><File FileName=\"..\\bin\\launcher.exe\" MD5=\"" + md5("evil") + "\"/></Root>";
  scramble::ScrambleXmlBytes(twin);
  Release older = good;
  older.number = 4;
  older.config = PublishedCfg(4);
  Release otherKey = good;
  otherKey.signer = &otherKeys;
  struct Row {
    const char* name;
    std::function<void(Entries&)> change;
    const char* logged;  // empty: applied
  } rows[] = {
      {"whole and signed", [](Entries&) {}, ""},
      {"without a statement", [](Entries& e) { e.erase("ReleaseStatement.txt"); },
       "package ReleaseStatement.txt: no release statement"},
      {"signed with another key", [&](Entries& e) { e["ReleaseStatement.txt"] = statementOf(otherKey); },
       "package ReleaseStatement.txt: the signature does not match"},
      {"signed files of the wrong kinds with a twin",
       [&](Entries& e) {
         e["LauncherFileList.xml"] = serverList;
         e["LauncherFileList.eml"] = twin;
       },
       "package LauncherFileList.xml: not the launcher-list of release statement 6"},
      {"an older release",
       [&](Entries& e) {
         e["NewUpdateCfg.xml"] = older.config;
         e["ReleaseStatement.txt"] = statementOf(older);
       },
       "package NewUpdateCfg.xml: InnerVersion 4 is below 5"},
      {"a file no list names", [](Entries& e) { e["bin/evil.exe.gz"] = UpdateFileOf("evil"); },
       "package bin\\evil.exe.gz: not a file of the verified lists"},
      {"an update file changed", [](Entries& e) { e["bin/launcher.exe.gz"] = UpdateFileOf("evil"); },
       "package bin\\launcher.exe.gz: content MD5 "},
      {"a version file for another release", [](Entries& e) { e["version.ini"] = "2016.05.03|2016.07.01"; },
       "package NewUpdateCfg.xml: the versions of the package"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    NewEngine();
    fs::remove_all(fs::u8path(PatchTemp()));
    Entries entries = base;
    row.change(entries);
    std::vector<RawEntry> zipped;
    for (const auto& [name, bytes] : entries) zipped.push_back(Entry(name, bytes));
    ASSERT_TRUE(zip_fixtures::WriteZip(Package(), zipped));
    ASSERT_TRUE(InitRecording());
    engine_->StartManualPatch(platform::FromNativePath(Package()));
    const bool applies = *row.logged == '\0';
    ASSERT_TRUE(RunUntil(applies ? LM_START_CHECK : LM_MANUAL_PATCH_FAILED)) << Logs();
    EXPECT_EQ(engine_->IsPackageMode(), applies);
    if (applies) {
      EXPECT_NE(Logs().find("release statement 6 holds for every file"), kNpos) << Logs();
      continue;
    }
    EXPECT_NE(Logs().find(row.logged), kNpos) << Logs();
    for (const auto& entry : fs::recursive_directory_iterator(fs::u8path(PatchTemp()))) {
      const std::string name = entry.path().filename().u8string();
      EXPECT_TRUE(entry.is_directory() || name.find(".log") != kNpos || name.find(".err") != kNpos)
          << entry.path();
    }
  }
}

TEST_F(ManualPatchTest, NothingHappensBeforeTheEngineIsInitialised) {
  ASSERT_TRUE(zip_fixtures::WriteZip(Package(), PackageOf("2016.05.03|2016.06.01")));
  engine_->StartManualPatch(platform::FromNativePath(Package()));
  EXPECT_FALSE(engine_->IsPackageMode());
  EXPECT_EQ(engine_->LiveStageThreads(), 0);
  ASSERT_TRUE(InitRecording());
  engine_->StartManualPatch("");
  EXPECT_FALSE(engine_->IsPackageMode());
  EXPECT_FALSE(fs::exists(PatchTemp("version.ini")));
}

}  // namespace
