// An XML document edited in place. It is parsed once into the positions of
// its elements over the original bytes; edits are kept beside them and spliced
// into those bytes when the document is written, so everything that was not
// edited (declaration, comments, quoting, whitespace, line ends, byte-order
// mark) comes back byte for byte.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editionstamp/xml_parser.h"

namespace editionstamp {

class XmlEditDocument {
 public:
  // Nothing unless the bytes are a well-formed document with one root element.
  static std::optional<XmlEditDocument> Parse(std::string bytes);

  ElementId Root() const { return 0; }
  std::string_view Name(ElementId element) const;

  // The first child element of parent with this name, looking only at the
  // children after `after` (kNoElement: from the first child).
  ElementId FindChild(ElementId parent, std::string_view name, ElementId after = kNoElement) const;

  // The element's text: its first child node when that is character data or
  // a CDATA section, decoded; empty otherwise (as the launcher reads it).
  std::string Text(ElementId element) const;
  // Makes text the element's first child node, replacing the character data
  // that was first, if any; the other child nodes stay.
  void SetText(ElementId element, std::string text);

  // Adds an empty element on a line of its own, after the child `after`
  // (kNoElement: after the last child element).
  ElementId AddChildAfter(ElementId parent, std::string name, ElementId after = kNoElement);

  // The document with its edits.
  std::string Serialize() const;

 private:
  struct Added {
    std::string name;
    std::uint32_t at = 0;  // insertion offset in the original bytes
    std::string indent;    // leading whitespace of the element's line
    std::string before;    // line end and indent before the element
    std::string after;     // line end and indent after it, when more follows on that line
  };
  struct Splice {
    std::uint32_t begin;
    std::uint32_t end;
    std::string bytes;
  };

  XmlEditDocument(std::string bytes, std::vector<XmlElementSpan> elements);

  bool IsAdded(ElementId element) const { return added_.count(element) != 0; }
  std::string Indent(ElementId element) const;
  std::string AddedElementBytes(ElementId element) const;
  std::string NewText(ElementId element) const;
  std::vector<Splice> Splices() const;

  std::string bytes_;
  std::vector<XmlElementSpan> elements_;
  std::string lineEnd_;
  std::map<ElementId, std::string> newText_;
  std::map<ElementId, Added> added_;
};

}  // namespace editionstamp
