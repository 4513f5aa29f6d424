// Reads a whole document into the positions of its elements and checks that it
// is well-formed with one root element. The parser keeps its open elements on
// the heap, so a deeply nested document cannot exhaust the stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace editionstamp {

using ElementId = std::uint32_t;
inline constexpr ElementId kNoElement = 0xFFFFFFFFu;

// Larger documents are refused: a release configuration is a few kilobytes,
// and the element table of a huge one would cost far more than its bytes.
inline constexpr std::size_t kMaxDocumentBytes = 8u << 20;

struct XmlElementSpan {
  enum class FirstNode : std::uint8_t { kOther, kCharData, kCData };

  std::uint32_t openBegin = 0;   // "<" of the start tag (or of the empty-element tag)
  std::uint32_t nameEnd = 0;     // the name is [openBegin + 1, nameEnd)
  std::uint32_t openEnd = 0;     // just past the start tag's ">"
  std::uint32_t closeBegin = 0;  // "<" of the end tag; openEnd for an empty-element tag
  std::uint32_t closeEnd = 0;    // just past the end tag
  bool emptyTag = false;
  // The element's first child node when it is character data or a CDATA
  // section: [textBegin, textEnd), the CDATA markers included.
  FirstNode firstNode = FirstNode::kOther;
  std::uint32_t textBegin = 0;
  std::uint32_t textEnd = 0;
  ElementId parent = kNoElement;
  ElementId firstChild = kNoElement;
  ElementId nextSibling = kNoElement;
};

// Elements in document order; the root is element 0. Nothing when the bytes
// are not a well-formed document with one root element, or are too large.
std::optional<std::vector<XmlElementSpan>> ParseXml(std::string_view bytes);

}  // namespace editionstamp
