/*
 * Decides whether the installed client needs an update. CheckNeedUpdate first overwrites the
 * published fields from the downloaded configuration, then IsUpdateNeeded compares them with the
 * installed ones.
 */
#include "launcher/update/update_versions.h"

#include <vector>

#include "launcher/update/update_cfg.h"

int32_t InnerVersionNumber(const _tstringA& innerVersion) {
  return static_cast<int32_t>(static_cast<uint32_t>(innerVersion.ToInt()));
}

bool IsUpdateNeeded(const UpdateVersions& versions) {
  if (versions.publishedClient != versions.installedClient) return true;
  // An empty published inner version never asks for an update; an empty installed one against a
  // non-empty published one always does.
  if (versions.publishedInner.empty()) return false;
  if (versions.installedInner.empty()) return true;
  return InnerVersionNumber(versions.installedInner) < InnerVersionNumber(versions.publishedInner);
}

bool CheckNeedUpdate(UpdateVersions& versions, const std::string& publishedCfgPath, bool& parseFailed,
                     const std::string* publishedText) {
  std::vector<_tstringA> netcom, telecom;
  parseFailed = !ParseUpdateCfg(publishedCfgPath, versions.publishedClient, versions.publishedInner, netcom,
                                telecom, kInternetUpdateSection, publishedText);
  return IsUpdateNeeded(versions);
}
