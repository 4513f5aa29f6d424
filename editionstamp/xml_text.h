// Character-level rules of XML shared by the parser and the editor: what a
// document may hold, how character data is decoded and how text is escaped.
#pragma once

#include <string>
#include <string_view>

namespace editionstamp {

// Whitespace as XML defines it (space, tab, CR, LF).
inline bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsNameStartByte(char c);
bool IsNameByte(char c);

// Every byte is allowed in a document: no control characters other than tab,
// CR and LF, and, when checkUtf8, well-formed UTF-8 without U+FFFE/U+FFFF.
bool AreDocumentBytesValid(std::string_view bytes, bool checkUtf8);

// Checks the references of character data or an attribute value: each "&"
// starts one of the five predefined entities or a character reference to an
// allowed character. Other entities are refused: no document of ours declares
// any, and expanding declared ones is not worth the risk.
bool AreReferencesValid(std::string_view data);

// Decodes character data (references replaced, CR LF and lone CR read as LF,
// as every XML reader does). The data must have passed AreReferencesValid.
std::string DecodeCharData(std::string_view data);
// Raw CDATA content: only the line ends are normalised.
std::string DecodeCData(std::string_view data);

// Escapes text so that DecodeCharData gives it back unchanged.
std::string EscapeText(std::string_view text);

}  // namespace editionstamp
