// Reader of the update configuration "NewUpdateCfg.xml": the client
// versions and the update servers of the two network lines.
#pragma once

#include <string>
#include <vector>

#include "common/tstring.h"

// Selects the server section ParseUpdateCfg reads.
inline constexpr bool kRDTestSection = false;
inline constexpr bool kInternetUpdateSection = true;

// Reads "Root"/"Version"/"ClientVersion" (and "InnerVersion" when it has
// text) and appends the "UpdateInfoURL" texts (empty ones too) of the
// selected section's "Netcom" and "Telecom" lines, in document order, to the
// lists (not cleared first). True only when every required element is there;
// outputs already stored stay when a later element is missing. With `text`,
// those bytes are the document (never a file or its twin) and `path` only
// names it in the log.
bool ParseUpdateCfg(const std::string& path, _tstringA& clientVersion, _tstringA& innerVersion,
                    std::vector<_tstringA>& netcomUrls, std::vector<_tstringA>& telecomUrls,
                    bool internetUpdate, const std::string* text = nullptr);

// "Root"/"ReleaseKey": the hex public key that the release statements must
// be signed with (release_statement.h). It lives in this document because
// the commit replaces the installed document by the published one: a new
// key arrives only inside a configuration whose statement the old key signed.
// `present` is false (and the update unsigned) when the element is absent;
// an element without text is present with an empty key, which verifies
// nothing. False when the document cannot be loaded.
inline constexpr char kReleaseKeyElement[] = "ReleaseKey";
bool ReadReleaseKey(const std::string& path, bool& present, std::string& keyText,
                    const std::string* text = nullptr);
