/*
 * Reads the update configuration XML with TinyXML, either from a file or from bytes already held.
 * ParseUpdateCfg walks from Root through Version and the selected server section down to the URL
 * lists of both lines. It logs and returns false at the first missing element. ReadReleaseKey
 * looks only for Root/ReleaseKey and does not log. Both share FirstText and the same choice
 * between text and file.
 */
#include "launcher/update/update_cfg.h"

#include <tinyxml.h>

#include "common/xml_file.h"
#include "launcher/update/update_log.h"

namespace {

// The first text child; null when the element has none.
const char* FirstText(const TiXmlElement* element) {
  // Passes over comments and child elements that come before the text; for example,
  // <ClientVersion><!--x-->1.2</ClientVersion> gives "1.2".
  for (const TiXmlNode* node = element->FirstChild(); node; node = node->NextSibling())
    if (const TiXmlText* text = node->ToText()) return text->Value();
  return nullptr;
}

bool Refuse(const std::string& path, const char* why) {
  UpdateLog(kUpdateLogFile, "ParseUpdateCfg(\"%s\"): %s", path.c_str(), why);
  return false;
}

// Appends the text of every "UpdateInfoURL" of one line, empty ones too:
// the document is valid when the elements are there, and the choice of a
// base URL passes over the empty ones. False when the line has none.
bool ReadLine(const TiXmlElement* line, std::vector<_tstringA>& urls) {
  bool any = false;
  for (const TiXmlElement* url = line->FirstChildElement("UpdateInfoURL"); url;
       url = url->NextSiblingElement("UpdateInfoURL")) {
    // One entry per element, whatever its text, so the list keeps the elements' positions for the
    // later choice of a base URL.
    urls.emplace_back(FirstText(url));
    any = true;
  }
  return any;
}

}  // namespace

bool ParseUpdateCfg(const std::string& path, _tstringA& clientVersion, _tstringA& innerVersion,
                    std::vector<_tstringA>& netcomUrls, std::vector<_tstringA>& telecomUrls,
                    bool internetUpdate, const std::string* text) {
  TiXmlDocument doc;
  if (!(text ? ParseXmlText(doc, *text) : LoadXmlFile(doc, path))) {
    UpdateLog(kUpdateLogFile, "ParseUpdateCfg(\"%s\"): cannot load, TinyXML error %d: %s", path.c_str(),
              doc.ErrorId(), doc.ErrorDesc());
    return false;
  }
  const TiXmlElement* root = doc.FirstChildElement("Root");
  if (!root) return Refuse(path, "no Root");
  const TiXmlElement* version = root->FirstChildElement("Version");
  if (!version) return Refuse(path, "no Version");
  // InternetUpdate is required even when the RDTest section is the one read.
  const TiXmlElement* internet = root->FirstChildElement("InternetUpdate");
  if (!internet) return Refuse(path, "no InternetUpdate");
  const TiXmlElement* client = version->FirstChildElement("ClientVersion");
  if (!client) return Refuse(path, "no ClientVersion");

  // A ClientVersion without text leaves the caller's value as it was, and so does an InnerVersion
  // without text.
  if (const char* text = FirstText(client)) clientVersion = text;
  if (const TiXmlElement* inner = version->FirstChildElement("InnerVersion"))
    if (const char* text = FirstText(inner)) innerVersion = text;

  // internetUpdate takes kInternetUpdateSection or kRDTestSection; only the RDTest branch can
  // still be missing at this point.
  const TiXmlElement* section = internetUpdate ? internet : root->FirstChildElement("RDTest");
  if (!section) return Refuse(path, "no RDTest");
  const TiXmlElement* netcom = section->FirstChildElement("Netcom");
  if (!netcom) return Refuse(path, "no Netcom");
  // Netcom URLs are appended before Telecom is checked, so a missing Telecom leaves them in
  // netcomUrls.
  if (!ReadLine(netcom, netcomUrls)) return Refuse(path, "no UpdateInfoURL under Netcom");
  const TiXmlElement* telecom = section->FirstChildElement("Telecom");
  if (!telecom) return Refuse(path, "no Telecom");
  if (!ReadLine(telecom, telecomUrls)) return Refuse(path, "no UpdateInfoURL under Telecom");
  return true;
}

bool ReadReleaseKey(const std::string& path, bool& present, std::string& keyText, const std::string* text) {
  // Both outputs are reset first, so a document that fails to load reports no key.
  present = false;
  keyText.clear();
  TiXmlDocument doc;
  // Only a load failure returns false; a document without Root or without ReleaseKey returns true
  // with present false.
  if (!(text ? ParseXmlText(doc, *text) : LoadXmlFile(doc, path))) return false;
  const TiXmlElement* root = doc.FirstChildElement("Root");
  const TiXmlElement* key = root ? root->FirstChildElement(kReleaseKeyElement) : nullptr;
  if (!key) return true;
  present = true;
  // This inner text shadows the parameter; an element without a text child leaves keyText empty
  // while present stays true.
  if (const char* text = FirstText(key)) keyText = text;
  return true;
}
