#include "launcher/update/update_versions.h"

#include <cstdint>
#include <vector>

#include "launcher/update/update_cfg.h"

bool IsUpdateNeeded(const UpdateVersions& versions) {
  if (versions.publishedClient != versions.installedClient) return true;
  if (versions.publishedInner.empty()) return false;
  if (versions.installedInner.empty()) return true;
  // Taken as 32-bit numbers, as the version fields are.
  const auto installed = static_cast<int32_t>(static_cast<uint32_t>(versions.installedInner.ToInt()));
  const auto published = static_cast<int32_t>(static_cast<uint32_t>(versions.publishedInner.ToInt()));
  return installed < published;
}

bool CheckNeedUpdate(UpdateVersions& versions, const std::string& publishedCfgPath, bool& parseFailed) {
  std::vector<_tstringA> netcom, telecom;
  parseFailed = !ParseUpdateCfg(publishedCfgPath, versions.publishedClient, versions.publishedInner, netcom,
                                telecom, kInternetUpdateSection);
  return IsUpdateNeeded(versions);
}
