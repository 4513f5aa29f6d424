/*
 * Runs the installed-list verification on a thread of its own from construction until it finishes
 * or its owner is destroyed, and reports progress as the fraction checked.
 */
#include "launcher/app/repair_check.h"

#include <utility>

RepairCheck::RepairCheck(std::string launcherFolder, Progress progress, Done done) {
  thread_ = std::thread(
      [this, folder = std::move(launcherFolder), progress = std::move(progress), done = std::move(done)] {
        VerifyOptions options;
        options.cancel = &cancel_;
        options.progress = [&progress](uint64_t checked, uint64_t total) {
          // A total of zero reports nothing, which avoids dividing by zero.
          if (progress && total != 0) progress(static_cast<double>(checked) / static_cast<double>(total));
        };
        DamageReport report;
        const bool listsRead = VerifyInstalledLists(folder, options, report);
        if (!cancel_.load() && done) done(listsRead, report);
      });
}

RepairCheck::~RepairCheck() {
  cancel_ = true;
  if (thread_.joinable()) thread_.join();
}
