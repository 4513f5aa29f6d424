// The client versions the engine holds and the rule that says whether the
// installed client needs an update.
#pragma once

#include <cstdint>
#include <string>

#include "common/tstring.h"

struct UpdateVersions {
  _tstringA installedClient;  // from the installed "NewUpdateCfg.xml"
  _tstringA installedInner;
  _tstringA publishedClient;  // from the downloaded copy in "PatchTemp"
  _tstringA publishedInner;

  _tstringA GetLocalVersion() const { return installedClient; }
  _tstringA GetLatestVersion() const { return publishedClient; }
};

// An inner version as the number the comparison and the probe use: ToInt's
// value taken as a 32-bit signed integer, that is its low 32 bits
// ("4294967303" is 7).
int32_t InnerVersionNumber(const _tstringA& innerVersion);

// Any difference of the client versions needs an update (no ordering);
// equal ones need it only when the installed inner number is smaller than
// a published one.
bool IsUpdateNeeded(const UpdateVersions& versions);

// Reads the published copy at `publishedCfgPath` ("InternetUpdate" section,
// its server lists dropped) into the published versions, then applies
// IsUpdateNeeded to whatever they hold. `parseFailed` tells a failed read.
// With `publishedText`, those bytes are the configuration (update_cfg.h).
bool CheckNeedUpdate(UpdateVersions& versions, const std::string& publishedCfgPath, bool& parseFailed,
                     const std::string* publishedText = nullptr);
