// Release tool for scrambled XML twins: a studio ships "NewUpdateCfg.eml"
// beside (or instead of) "NewUpdateCfg.xml", made with the launcher's key.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/scramble_key.h"
#include "common/xml_file.h"
#include "platform/fs.h"

namespace {

// Exit code 2 marks a usage error, apart from the 1 that every other failure returns.
int Usage() {
  std::fprintf(
      stderr,
      "usage: xmltwin scramble <plain.xml> [twin]    write the scrambled twin (default: name with e)\n"
      "       xmltwin unscramble <twin> <plain.xml>  write the plain text of a twin\n"
      "       xmltwin check <plain.xml>              load as the launcher does, report the result\n");
  return 2;
}

enum class Key { Xml, ServerList };

// Reads at most kMaxXmlFileBytes, optionally checks that the text parses, scrambles the bytes in
// place with the chosen key and writes them to `to`, printing its path on success; any failure
// prints to stderr and returns 1.
int Convert(const std::string& from, const std::string& to, bool mustParse, Key key = Key::Xml) {
  std::string bytes;
  if (!platform::fs::ReadWholeFile(from, bytes, kMaxXmlFileBytes)) {
    std::fprintf(stderr, "xmltwin: cannot read %s\n", from.c_str());
    return 1;
  }
  if (bytes.empty()) {
    std::fprintf(stderr, "xmltwin: %s is empty\n", from.c_str());
    return 1;
  }
  // Only the scramble verb passes true; unscramble's input is a twin rather than plain XML, and
  // serverlist also skips the check.
  if (mustParse) {
    TiXmlDocument doc;
    if (!ParseXmlText(doc, bytes)) {
      std::fprintf(stderr, "xmltwin: %s is not well-formed: %s (row %d)\n", from.c_str(), doc.ErrorDesc(),
                   doc.ErrorRow());
      return 1;
    }
  }
  // The same call serves both directions: unscramble runs the twin through ScrambleXmlBytes again.
  if (key == Key::Xml) {
    scramble::ScrambleXmlBytes(bytes);
  } else {
    scramble::ScrambleServerListBytes(bytes);
  }
  if (!platform::fs::WriteFileAtomic(to, bytes)) {
    std::fprintf(stderr, "xmltwin: cannot write %s\n", to.c_str());
    return 1;
  }
  std::printf("%s\n", to.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string verb = argv[1];
  std::string input = argv[2];
  if (verb == "scramble") {
    std::string twin = argc > 3 ? argv[3] : scramble::TwinName(input);
    // Without this guard, an input whose TwinName equals itself would be overwritten by its own
    // scrambled form.
    if (twin == input) {
      std::fprintf(stderr, "xmltwin: the twin of %s would replace it; give a twin name\n", input.c_str());
      return 1;
    }
    return Convert(input, twin, true);
  }
  // Verbs that need an output path fall through to Usage when it is missing.
  if (verb == "unscramble" && argc > 3) return Convert(input, argv[3], false);
  if (verb == "serverlist" && argc > 3) return Convert(input, argv[3], false, Key::ServerList);
  if (verb == "check") {
    TiXmlDocument doc;
    if (!LoadXmlFile(doc, input)) {
      std::fprintf(stderr, "xmltwin: %s: %s (%d)\n", doc.Value(), doc.ErrorDesc(), doc.ErrorId());
      return 1;
    }
    std::printf("%s: loaded\n", doc.Value());
    return 0;
  }
  return Usage();
}
