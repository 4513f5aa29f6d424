// The engine's stages as the window chains them: an engine set up on an
// installed client, with the message boxes it shows recorded.
#pragma once

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/message_box.h"
#include "tests/launcher/update/engine_test_support.h"

namespace engine_test {

inline constexpr char kPatchTemp[] = "LauncherCfg/PatchTemp";
// "清理失败" (clean-up failed) and "提醒" (reminder), as GBK bytes.
inline constexpr char kCleanupFailed[] = "\xC7\xE5\xC0\xED\xCA\xA7\xB0\xDC";
inline constexpr char kReminderCaption[] = "\xCC\xE1\xD0\xD1";

// Files (and, with a trailing "/", folders) below `root`, relative to it.
inline std::set<std::string> Tree(const std::string& root) {
  std::set<std::string> names;
  const std::filesystem::path base = std::filesystem::u8path(root);
  for (const auto& e : std::filesystem::recursive_directory_iterator(base)) {
    const std::string name = std::filesystem::relative(e.path(), base).generic_u8string();
    names.insert(e.is_directory() ? name + "/" : name);
  }
  return names;
}

class StagesTest : public engine_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    InstallClient("1", "http://t/", "http://n/");
    ASSERT_TRUE(Init());
  }

  std::vector<std::pair<std::string, std::string>> Boxes() {
    std::lock_guard<std::mutex> lock(boxMutex_);
    return boxes_;
  }

  std::vector<uint32_t> ReceivedWithout(uint32_t message) const {
    std::vector<uint32_t> rest;
    for (uint32_t m : received_)
      if (m != message) rest.push_back(m);
    return rest;
  }

  std::mutex boxMutex_;
  std::vector<std::pair<std::string, std::string>> boxes_;
  platform::ScopedMessageBoxHandler boxHandler_{[this](const platform::MessageBoxRequest& box) {
    std::lock_guard<std::mutex> lock(boxMutex_);
    boxes_.emplace_back(box.text, box.title);
    return platform::MessageBoxAnswer::Ok;
  }};
};

}  // namespace engine_test
