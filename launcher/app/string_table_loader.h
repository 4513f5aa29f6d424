// Fills the process-wide string table from the layout file's `stringtable`.
#pragma once

#include <tinyxml.h>

#include <map>
#include <string>

// The entries of the `string` children: the first entry of a code counts,
// "\\n" in a text becomes CR LF.
std::map<std::string, std::string> ReadStringTableEntries(const TiXmlElement& stringTable);

// Clears the table and loads it; false (table left empty) when the element is absent.
bool LoadStringTable(const TiXmlElement* stringTable);
