// Offline update packages in the engine: an installed client (2016.05.03)
// whose servers the package mode never asks, and the packages it is given.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "tests/launcher/archive/zip_fixtures.h"
#include "tests/launcher/update/engine_test_support.h"

namespace manual_patch_test {

namespace fs = std::filesystem;
using engine_test::EngineTest;
using engine_test::InstallClient;
using engine_test::PublishedCfg;
using testing_support::ReadFile;
using zip_fixtures::Entry;
using zip_fixtures::RawEntry;

// Compared with the results of find and rfind in the tests, where it means the text was not found.
inline constexpr size_t kNpos = std::string::npos;

// Each test gets string-table texts and an installed client at inner version "5". It calls
// InitRecording before starting a package, then reads texts_, single_ and total_ to see what the
// engine reported.
class ManualPatchTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The failure tests match the shown text by prefix against these strings, so changing one
    // changes what those tests expect.
    StringTable::Set("UNZIP_MANUALFILE", "unpacking the package");
    StringTable::Set("UNZIP_MANUALFILE_ERROR", "package not unpacked");
    StringTable::Set("MANUALFILE_ERROR", "package has no version file");
    StringTable::Set("FILE_NOT_FIND", "not found: %s");
    InstallClient("5", "http://t/upd", "http://n/upd");
  }

  // Returns what InitModule returns. info texts go to texts_. The two progress callbacks guard
  // single_ and total_ with mutex_. It must run before StartManualPatch, because a package given
  // to an uninitialised engine is ignored.
  bool InitRecording() {
    UpdateInitParams params;
    params.window = window_;
    params.infoOutput = [this](const char* text) { texts_.push_back(text); };
    params.singleProgress = [this](float v) {
      std::lock_guard<std::mutex> lock(mutex_);
      single_.push_back(v);
    };
    params.totalProgress = [this](float v) {
      std::lock_guard<std::mutex> lock(mutex_);
      total_.push_back(v);
    };
    params.windowText = "Launcher Window";
    params.modulePath = LauncherFolder() + "launcher.exe";
    return engine_->InitModule(params);
  }

  std::string Package() const { return dir_ / "update.xpack"; }
  // With no argument this is the folder itself, ending in a slash, as Logs and ErrorLogWritten
  // iterate it.
  std::string PatchTemp(const std::string& relative = "") const {
    return dir_ / ("LauncherCfg/PatchTemp/" + relative);
  }
  // The module log, open or closed as an error log.
  std::string Logs() const {
    std::string all;
    // Joins every ".log" and ".err" file in directory order. The size check skips a bare ".log".
    // std::filesystem::directory_iterator throws if PatchTemp does not exist.
    for (const auto& entry : fs::directory_iterator(fs::u8path(PatchTemp()))) {
      const std::string name = entry.path().filename().u8string();
      if (name.size() > 4 &&
          (name.substr(name.size() - 4) == ".log" || name.substr(name.size() - 4) == ".err"))
        all += ReadFile(entry.path().u8string());
    }
    return all;
  }
  // True only for a file named "Manual…" with the ".err" extension.
  bool ErrorLogWritten() const {
    for (const auto& entry : fs::directory_iterator(fs::u8path(PatchTemp())))
      if (entry.path().filename().u8string().rfind("Manual", 0) == 0 && entry.path().extension() == ".err")
        return true;
    return false;
  }

  std::mutex mutex_;
  std::vector<float> single_, total_;
};

// Names the launcher entry in mixed case so the tests can check that it is unpacked in lower case.
// The config is at inner version 6 and the server list is tagged "#ver:9".
inline std::vector<RawEntry> PackageOf(const std::string& versionIni) {
  return {Entry("version.ini", versionIni), Entry("Bin/Launcher.EXE.gz", "launcher bytes"),
          Entry("NewUpdateCfg.xml", PublishedCfg(6)), Entry("serverlist.ini", "#ver:9\nserver list\n")};
}

// Flipping the lowest CRC bit makes the stored checksum disagree with the data. The entry is taken
// by value, so the caller's copy keeps its correct CRC.
inline RawEntry BadChecksum(RawEntry entry) {
  entry.crc ^= 1;
  return entry;
}

}  // namespace manual_patch_test
