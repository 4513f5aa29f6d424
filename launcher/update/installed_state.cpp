/*
 * Loads the installed state from the launcher folder's config directory, reading in order the
 * launcher list, the client list and the update config. The client list has its set-aside entries
 * removed before the config is parsed. The first file that fails stops the read.
 */
#include "launcher/update/installed_state.h"

#include "launcher/update/file_list_merge.h"
#include "launcher/update/file_list_reader.h"
#include "launcher/update/update_cfg.h"
#include "launcher/update/update_log.h"
#include "launcher/update/update_paths.h"

namespace {

// Logs the failing file's name and returns false, so that every failure in ReadInstalledState is a
// single return statement.
bool Failed(const char* fileName) {
  UpdateLog(kUpdateLogFile,
            "ParseUpdateCfg(\"LauncherCfg\\%s\") function return false, update modual initBasic() failed!",
            fileName);
  return false;
}

}  // namespace

bool ReadInstalledState(const std::string& launcherFolder, InstalledState& state) {
  using namespace update_paths;
  const std::string cfgDir = launcherFolder + kLauncherCfgDir;
  if (!ReadFileListMap(cfgDir + kLauncherFileListName, state.launcherMap))
    return Failed(kLauncherFileListName);
  if (!ReadFileListMap(cfgDir + kClientFileListName, state.clientMap)) return Failed(kClientFileListName);
  SetAsideEntries(state.clientMap);
  if (!ParseUpdateCfg(cfgDir + kUpdateCfgName, state.clientVersion, state.innerVersion, state.netcomUrls,
                      state.telecomUrls, kRDTestSection))
    return Failed(kUpdateCfgName);
  return true;
}
