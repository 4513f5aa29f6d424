// Reading and writing the launcher's XML documents. Every document is read
// through LoadXmlFile: the plain file, else its scrambled twin. Documents are
// always written plain.
#pragma once

#include <tinyxml.h>

#include <string>

// Parses `fileName` (a launcher path), falling back to its scrambled twin.
// False with the document's TinyXML error set when neither yields a tree.
bool LoadXmlFile(TiXmlDocument& doc, const std::string& fileName,
                 TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN);

// Reads `fileName` as a scrambled twin (used by LoadXmlFile only).
bool LoadScrambledXmlFile(TiXmlDocument& doc, const std::string& fileName,
                          TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN);

// Parses `text` as the loads do: handed to TinyXML with zeros behind it, so
// a text ending inside a character cannot take the parser past its end.
// False with the document's TinyXML error set.
bool ParseXmlText(TiXmlDocument& doc, std::string text, TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN);

// Writes the document plain, with TinyXML's own printer (and a UTF-8
// byte-order mark when the loaded text had one), to `fileName` through a
// temporary file renamed into place. Callers pass the plain name they loaded
// from: after a fallback to the twin, the plain file written here is the one
// the next load finds first, so the stale twin is never read again.
bool SaveXmlFile(const TiXmlDocument& doc, const std::string& fileName);

// Largest document the launcher reads; a larger file fails like an
// unreadable one instead of being held in memory.
inline constexpr unsigned long long kMaxXmlFileBytes = 256ull << 20;
