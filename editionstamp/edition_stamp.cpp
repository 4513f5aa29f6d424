#include "editionstamp/edition_stamp.h"

#include <cstdio>

namespace editionstamp {

EditionNumber ReadEditionNumber(const std::optional<std::string>& editionNumXml) {
  EditionNumber result;
  if (!editionNumXml) return result;
  std::optional<XmlEditDocument> doc = XmlEditDocument::Parse(*editionNumXml);
  if (!doc) return result;
  ElementId number = doc->FindChild(doc->Root(), "Number");
  if (number != kNoElement && !doc->Text(number).empty()) result.buildNumber = doc->Text(number);
  // The search goes on after "Number": an "InnerVer" before it is not seen.
  // An empty one is stamped empty: a published empty inner version means
  // "no update" to clients whose client version matches, while "1" would
  // update every client installed without one.
  ElementId inner = doc->FindChild(doc->Root(), "InnerVer", number);
  if (inner != kNoElement) result.innerVersion = doc->Text(inner);
  return result;
}

std::string MakeClientVersion(const LocalDate& date, const std::string& buildNumber) {
  char head[32];
  std::snprintf(head, sizeof head, "%04d.%02d.%02d.", date.year, date.month, date.day);
  return head + buildNumber;
}

void StampUpdateConfig(XmlEditDocument& updateCfg, const std::string& clientVersion,
                       const std::string& innerVersion) {
  ElementId version = updateCfg.FindChild(updateCfg.Root(), "Version");
  if (version == kNoElement) return;
  ElementId client = updateCfg.FindChild(version, "ClientVersion");
  if (client != kNoElement) updateCfg.SetText(client, clientVersion);
  ElementId inner = updateCfg.FindChild(version, "InnerVersion", client);
  if (inner == kNoElement) inner = updateCfg.AddChildAfter(version, "InnerVersion", client);
  updateCfg.SetText(inner, innerVersion);
}

}  // namespace editionstamp
