// The zip wrapper's tests run in a fresh folder, in a time zone of their own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "common/tstring.h"
#include "platform/fs.h"
#include "tests/support/env_var.h"
#include "tests/support/temp_dir.h"

namespace zip_wrapper_test {

// Times in the archives are local: every test runs eight hours east of UTC
// (no zone file needed), so that a time taken as UTC shows.
class ZipWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zone_ = std::make_unique<testing_support::ScopedEnvVar>("TZ", "CST-8");
    ResetTimeZone();
    dir_.Enter();
  }
  void TearDown() override {
    zone_.reset();
    ResetTimeZone();
  }
  static void ResetTimeZone() {
#ifdef _WIN32
    _tzset();
#else
    tzset();
#endif
  }

  // Where the engine puts an entry: the folder + the name in small letters
  // with backslashes.
  static std::string EngineTarget(const std::string& folder, const std::string& name) {
    _tstringA target = folder + "\\" + name;
    target.MakeLower();
    target.ReplaceChar('/', '\\');
    return target;
  }

  static int64_t Modified(const std::string& path) {
    int64_t seconds = -1;
    platform::fs::GetModifiedTime(path, seconds);
    return seconds;
  }

  testing_support::TempDir dir_;
  std::unique_ptr<testing_support::ScopedEnvVar> zone_;
};

inline std::vector<std::string> AsStrings(const std::vector<_tstringA>& names) {
  return std::vector<std::string>(names.begin(), names.end());
}

}  // namespace zip_wrapper_test
