// What the tool stamps, decided from the two documents: the build number and
// inner version of the day, the client version made of them, and the edits of
// the update configuration.
#pragma once

#include <optional>
#include <string>

#include "editionstamp/local_date.h"
#include "editionstamp/xml_edit_document.h"

namespace editionstamp {

struct EditionNumber {
  std::string buildNumber;
  std::string innerVersion = "1";
};

// Reads "Number" and, after it, "InnerVer" among the root's children. Missing
// or unreadable input, or a missing element, keeps the default; an "InnerVer"
// without text gives an empty inner version.
EditionNumber ReadEditionNumber(const std::optional<std::string>& editionNumXml);

// year "." month "." day "." build number, month and day on two digits.
std::string MakeClientVersion(const LocalDate& date, const std::string& buildNumber);

// Sets "Version"/"ClientVersion" and "Version"/"InnerVersion" (found after
// "ClientVersion", or added there); a document without "Version" is left as is.
void StampUpdateConfig(XmlEditDocument& updateCfg, const std::string& clientVersion,
                       const std::string& innerVersion);

}  // namespace editionstamp
