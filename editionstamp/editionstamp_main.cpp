// editionstamp: run in a release folder, stamps today's client version into
// "NewUpdateCfg.xml". No arguments, no messages, exit code 0.
#include <cstdio>
#include <optional>
#include <string>

#include "editionstamp/edition_stamp.h"
#include "editionstamp/local_date.h"
#include "editionstamp/whole_file.h"
#include "editionstamp/xml_edit_document.h"

namespace {

void Run() {
  using namespace editionstamp;
  EditionNumber edition = ReadEditionNumber(ReadWholeFile("./editionNum.xml", kMaxDocumentBytes));
  std::string clientVersion = MakeClientVersion(TodayLocal(), edition.buildNumber);
  std::fwrite(clientVersion.data(), 1, clientVersion.size(), stdout);
  std::fflush(stdout);

  std::optional<std::string> bytes = ReadWholeFile("./NewUpdateCfg.xml", kMaxDocumentBytes);
  if (!bytes) return;
  std::optional<XmlEditDocument> updateCfg = XmlEditDocument::Parse(std::move(*bytes));
  if (!updateCfg) return;
  StampUpdateConfig(*updateCfg, clientVersion, edition.innerVersion);
  std::string stamped = updateCfg->Serialize();
  // Texts are copied as bytes: a build number in another encoding than the
  // configuration's would make it unreadable, so such a result is not written.
  if (!XmlEditDocument::Parse(stamped)) return;
  ReplaceFile("NewUpdateCfg.xml", stamped);
}

}  // namespace

int main() {
  try {
    Run();
  } catch (...) {
    // Out of memory on an absurd document: nothing has been written yet.
  }
  return 0;
}
