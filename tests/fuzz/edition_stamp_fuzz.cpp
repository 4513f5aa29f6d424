// editionstamp's in-place XML editor: the input is read as "editionNum.xml"
// and as "NewUpdateCfg.xml"; a stamped document must read back with the
// stamped version.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "editionstamp/edition_stamp.h"
#include "editionstamp/xml_edit_document.h"

// The same bytes feed both readers. ReadEditionNumber and MakeClientVersion only have to return
// without crashing, while a document that parses must, once stamped, reparse and show the stamped
// texts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace editionstamp;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const EditionNumber edition = ReadEditionNumber(bytes);
  MakeClientVersion(LocalDate{2026, 12, 13}, edition.buildNumber);

  std::optional<XmlEditDocument> doc = XmlEditDocument::Parse(bytes);
  if (!doc) return 0;
  const std::string version = "2026.12.13.7";
  StampUpdateConfig(*doc, version, "3");
  const std::string stamped = doc->Serialize();
  std::optional<XmlEditDocument> again = XmlEditDocument::Parse(stamped);
  if (!again) __builtin_trap();
  const ElementId versionElement = again->FindChild(again->Root(), "Version");
  if (versionElement != kNoElement) {
    const ElementId client = again->FindChild(versionElement, "ClientVersion");
    if (client != kNoElement && again->Text(client) != version) __builtin_trap();
    // Whenever Version exists, an InnerVersion reading "3" must follow ClientVersion, or be found
    // from the first child when client is kNoElement.
    if (again->Text(again->FindChild(versionElement, "InnerVersion", client)) != "3") __builtin_trap();
  }
  return 0;
}
