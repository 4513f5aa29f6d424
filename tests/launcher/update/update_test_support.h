// Shared pieces of the update tests: a fresh working folder and the lines the
// update code logged meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "launcher/update/update_log.h"
#include "tests/support/temp_dir.h"

namespace update_test {

class LogCapture {
 public:
  LogCapture() {
    SetUpdateLogSink([this](int level, const std::string& text) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.emplace_back(level, text);
    });
  }
  ~LogCapture() { SetUpdateLogSink(nullptr); }

  std::vector<std::pair<int, std::string>> Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  // How many lines contain `part`.
  int Count(const std::string& part) const {
    int n = 0;
    for (const auto& line : Lines()) n += line.second.find(part) != std::string::npos;
    return n;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<int, std::string>> lines_;
};

// Each test runs in its own folder, which plays the launcher folder.
class UpdateFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.Enter(); }

  testing_support::TempDir dir_;
  LogCapture log_;
};

}  // namespace update_test
