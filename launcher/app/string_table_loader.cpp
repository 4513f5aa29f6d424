/*
 * Turns the `string` children of a layout element into a code-to-text map and installs it as the
 * process-wide table.
 */
#include "launcher/app/string_table_loader.h"

#include "common/tstring.h"
#include "launcher/update/string_table.h"

std::map<std::string, std::string> ReadStringTableEntries(const TiXmlElement& stringTable) {
  std::map<std::string, std::string> entries;
  for (const TiXmlElement* e = stringTable.FirstChildElement("string"); e;
       e = e->NextSiblingElement("string")) {
    const char* code = e->Attribute("code");
    const char* text = e->Attribute("text");
    if (!code) continue;
    _tstringA value(text ? text : "");
    // A backslash followed by n becomes CR LF, so a\nb in the file gives a, CR, LF, b.
    value.Replace("\\n", "\r\n");
    entries.emplace(code, value);  // an existing code keeps its first text
  }
  return entries;
}

bool LoadStringTable(const TiXmlElement* stringTable) {
  // The table is cleared first, so an absent element leaves no entries from an earlier load.
  StringTable::Load({});
  if (!stringTable) return false;
  StringTable::Load(ReadStringTableEntries(*stringTable));
  return true;
}
