#include "launcher/update/update_module.h"

void CUpdateModule::ForgetInstalledEntries(const std::vector<std::string>& clientNames,
                                           const std::vector<std::string>& launcherNames) {
  // What is fetched again is what is damaged: no installed content is a base.
  repairing_ = true;
  for (const std::string& name : clientNames) {
    if (auto it = clientMap_.find(name); it != clientMap_.end()) clientMap_.erase(it);
  }
  for (const std::string& name : launcherNames) {
    if (auto it = launcherMap_.find(name); it != launcherMap_.end()) launcherMap_.erase(it);
  }
  SetLog(kLogFile, "repair: %u client and %u launcher files to fetch again",
         static_cast<unsigned>(clientNames.size()), static_cast<unsigned>(launcherNames.size()));
}
