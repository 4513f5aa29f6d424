// The "-repair" run's verification on a thread of its own, so the window
// keeps painting and answering while both cores hash the client.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "launcher/update/installed_verifier.h"

namespace repair_texts {

// "正在校验游戏文件" (verifying the game files)
inline constexpr char kVerifying[] = "\xD5\xFD\xD4\xDA\xD0\xA3\xD1\xE9\xD3\xCE\xCF\xB7\xCE\xC4\xBC\xFE";
// "游戏文件完好" (the game files are intact)
inline constexpr char kIntact[] = "\xD3\xCE\xCF\xB7\xCE\xC4\xBC\xFE\xCD\xEA\xBA\xC3";
// "需要修复的文件个数:%u" (files to repair: %u)
inline constexpr char kToRepair[] =
    "\xD0\xE8\xD2\xAA\xD0\xDE\xB8\xB4\xB5\xC4\xCE\xC4\xBC\xFE\xB8\xF6\xCA\xFD:%u";

}  // namespace repair_texts

class RepairCheck {
 public:
  // Both are called on the checking thread; `done` once, with false when the
  // installed lists could not be read, and not at all when stopped.
  using Progress = std::function<void(double value)>;
  using Done = std::function<void(bool listsRead, const DamageReport& report)>;

  RepairCheck(std::string launcherFolder, Progress progress, Done done);
  // Stops the check and waits for its thread.
  ~RepairCheck();
  RepairCheck(const RepairCheck&) = delete;
  RepairCheck& operator=(const RepairCheck&) = delete;

 private:
  std::atomic<bool> cancel_{false};
  std::thread thread_;
};
