/*
 * Edits a parsed document without rewriting it. The parser's spans index the original bytes;
 * SetText records new texts in newText_, and AddChildAfter appends a span for each new element,
 * links it into the sibling chain and records in added_ where it goes and with what whitespace.
 * Name, FindChild and Text consult these records before the original bytes, so edits show before
 * saving. Serialize takes from Splices every change as a range of the original bytes plus
 * replacement bytes, sorted by position, and copies the original around them.
 */
#include "editionstamp/xml_edit_document.h"

#include <algorithm>
#include <utility>

#include "editionstamp/xml_text.h"

namespace editionstamp {
namespace {

// Added children sit one step deeper than their parent's line indent.
constexpr std::string_view kIndentStep = "  ";

bool IsLineSpace(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<XmlEditDocument> XmlEditDocument::Parse(std::string bytes) {
  std::optional<std::vector<XmlElementSpan>> elements = ParseXml(bytes);
  if (!elements) return std::nullopt;
  return XmlEditDocument(std::move(bytes), std::move(*elements));
}

XmlEditDocument::XmlEditDocument(std::string bytes, std::vector<XmlElementSpan> elements)
    : bytes_(std::move(bytes)), elements_(std::move(elements)) {
  // Added lines end the way the document's lines already do.
  std::size_t lf = bytes_.find('\n');
  // Only the first line end is examined: "a\r\nb" gives "\r\n"; a document without any newline
  // gets "\n".
  lineEnd_ = (lf != std::string::npos && lf > 0 && bytes_[lf - 1] == '\r') ? "\r\n" : "\n";
}

std::string_view XmlEditDocument::Name(ElementId element) const {
  auto added = added_.find(element);
  if (added != added_.end()) return added->second.name;
  const XmlElementSpan& e = elements_[element];
  return std::string_view(bytes_).substr(e.openBegin + 1, e.nameEnd - e.openBegin - 1);
}

ElementId XmlEditDocument::FindChild(ElementId parent, std::string_view name, ElementId after) const {
  if (parent >= elements_.size()) return kNoElement;
  ElementId child = elements_[parent].firstChild;
  if (after != kNoElement) {
    // An `after` that is not a child of parent finds nothing instead of searching another
    // element's siblings.
    if (after >= elements_.size() || elements_[after].parent != parent) return kNoElement;
    child = elements_[after].nextSibling;
  }
  for (; child != kNoElement; child = elements_[child].nextSibling) {
    if (Name(child) == name) return child;
  }
  return kNoElement;
}

std::string XmlEditDocument::Text(ElementId element) const {
  auto edited = newText_.find(element);
  if (edited != newText_.end()) return edited->second;
  // Added elements have no span in the bytes, so without a set text they read as empty.
  if (element >= elements_.size() || IsAdded(element)) return {};
  const XmlElementSpan& e = elements_[element];
  std::string_view node = std::string_view(bytes_).substr(e.textBegin, e.textEnd - e.textBegin);
  switch (e.firstNode) {
    case XmlElementSpan::FirstNode::kCharData:
      return DecodeCharData(node);
    case XmlElementSpan::FirstNode::kCData:
      // Strips the 9-byte "<![CDATA[" and the 3-byte "]]>" around the section's content.
      return DecodeCData(node.substr(9, node.size() - 12));
    case XmlElementSpan::FirstNode::kOther:
      break;
  }
  return {};
}

void XmlEditDocument::SetText(ElementId element, std::string text) {
  if (element < elements_.size()) newText_[element] = std::move(text);
}

std::string XmlEditDocument::Indent(ElementId element) const {
  auto added = added_.find(element);
  if (added != added_.end()) return added->second.indent;
  // The indent is the spaces and tabs that open the line holding the start tag, whatever stands
  // between them and the tag.
  std::size_t lineStart = bytes_.rfind('\n', elements_[element].openBegin);
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
  std::size_t end = lineStart;
  while (end < bytes_.size() && IsLineSpace(bytes_[end])) ++end;
  return bytes_.substr(lineStart, end - lineStart);
}

ElementId XmlEditDocument::AddChildAfter(ElementId parent, std::string name, ElementId after) {
  if (parent >= elements_.size() || IsAdded(parent)) return kNoElement;
  if (after == kNoElement) {
    // The walk leaves `after` at the last child, or at kNoElement when parent has none.
    for (ElementId c = elements_[parent].firstChild; c != kNoElement; c = elements_[c].nextSibling) after = c;
  } else if (after >= elements_.size() || elements_[after].parent != parent) {
    return kNoElement;
  }
  const XmlElementSpan& p = elements_[parent];
  Added added;
  added.name = std::move(name);
  if (after != kNoElement && IsAdded(after)) {
    // Directly behind an element added before: same line start, and whatever
    // followed that one on its line now follows this one.
    Added& previous = added_[after];
    added.at = previous.at;
    added.indent = previous.indent;
    added.before = previous.before;
    added.after = std::exchange(previous.after, std::string());
  } else if (after != kNoElement) {
    const XmlElementSpan& a = elements_[after];
    added.at = a.closeEnd;
    added.indent = Indent(after);
    added.before = lineEnd_ + added.indent;
    // The new element goes right behind the end tag of `after`; if anything but spaces and tabs
    // follows on that line, a line end and after's indent are added behind it so the rest moves to
    // a line of its own.
    std::size_t lineEnd = bytes_.find_first_of("\r\n", a.closeEnd);
    if (lineEnd == std::string::npos) lineEnd = bytes_.size();
    for (std::size_t i = a.closeEnd; i < lineEnd; ++i) {
      if (!IsLineSpace(bytes_[i])) {
        added.after = lineEnd_ + Indent(after);  // more follows on the line: keep ours alone on it
        break;
      }
    }
  } else {
    std::string outer = Indent(parent);
    std::size_t lineStart = bytes_.rfind('\n', p.closeBegin);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    // When the parent's end tag opens a line of its own, the child is inserted at that line's
    // start with its indent and a line end: under a parent indented two spaces, "    <X/>" lands
    // on the line before "  </p>".
    bool endTagStartsLine =
        !p.emptyTag && lineStart > p.openEnd &&
        std::all_of(bytes_.begin() + lineStart, bytes_.begin() + p.closeBegin, IsLineSpace);
    added.indent = outer + std::string(kIndentStep);
    if (endTagStartsLine) {
      added.at = static_cast<std::uint32_t>(lineStart);
      added.before = added.indent;
      added.after = lineEnd_;
    } else {
      // Otherwise the child goes just before the end tag on a new line, and the end tag moves to a
      // new line at the parent's indent.
      added.at = p.closeBegin;  // an empty-element parent is rewritten whole, see Splices
      added.before = lineEnd_ + added.indent;
      added.after = lineEnd_ + outer;
    }
  }

  // Added ids extend elements_ past the parsed ones, so IsAdded, not the id range, tells them
  // apart.
  ElementId id = static_cast<ElementId>(elements_.size());
  XmlElementSpan span;
  span.parent = parent;
  if (after == kNoElement) {
    span.nextSibling = elements_[parent].firstChild;
    elements_[parent].firstChild = id;
  } else {
    span.nextSibling = elements_[after].nextSibling;
    elements_[after].nextSibling = id;
  }
  elements_.push_back(span);
  added_.emplace(id, std::move(added));
  return id;
}

std::string XmlEditDocument::AddedElementBytes(ElementId element) const {
  const Added& a = added_.at(element);
  auto text = newText_.find(element);
  // An added element without text is written as an empty-element tag.
  if (text == newText_.end()) return a.before + "<" + a.name + "/>" + a.after;
  return a.before + "<" + a.name + ">" + EscapeText(text->second) + "</" + a.name + ">" + a.after;
}

std::vector<XmlEditDocument::Splice> XmlEditDocument::Splices() const {
  std::vector<Splice> splices;
  // Empty-element tags that gain content are rewritten as start and end tag.
  std::map<ElementId, std::string> opened;
  auto emptyTagContent = [&](ElementId id) -> std::string& { return opened[id]; };

  // A parsed element's text is folded into its rewritten empty tag, inserted right after the start
  // tag when its first node is not text, or replaces the first text node, CDATA markers included,
  // as escaped character data.
  for (const auto& [id, text] : newText_) {
    if (IsAdded(id)) continue;
    const XmlElementSpan& e = elements_[id];
    if (e.emptyTag) {
      emptyTagContent(id) += EscapeText(text);
    } else if (e.firstNode == XmlElementSpan::FirstNode::kOther) {
      splices.push_back({e.openEnd, e.openEnd, EscapeText(text)});
    } else {
      splices.push_back({e.textBegin, e.textEnd, EscapeText(text)});
    }
  }
  for (const auto& [id, added] : added_) {
    ElementId parent = elements_[id].parent;
    // Children of an empty-element parent go into its rewritten content, behind its text, since
    // texts were collected first.
    if (elements_[parent].emptyTag)
      emptyTagContent(parent) += AddedElementBytes(id);
    else
      splices.push_back({added.at, added.at, AddedElementBytes(id)});
  }
  for (const auto& [id, content] : opened) {
    const XmlElementSpan& e = elements_[id];
    // Replaces the closing "/>": "<V/>" with text "x" becomes "<V>x</V>".
    splices.push_back({e.openEnd - 2, e.openEnd, ">" + content + "</" + std::string(Name(id)) + ">"});
  }
  // stable_sort keeps insertions at one offset in collection order; an element added behind an
  // added one shares its offset and, having the higher id, comes after it.
  std::stable_sort(splices.begin(), splices.end(),
                   [](const Splice& a, const Splice& b) { return a.begin < b.begin; });
  return splices;
}

std::string XmlEditDocument::Serialize() const {
  std::string out;
  out.reserve(bytes_.size() + 256);
  std::size_t copied = 0;
  for (const Splice& s : Splices()) {
    // An insertion that falls inside replaced text goes right after it.
    std::size_t begin = std::max<std::size_t>(s.begin, copied);
    // end never drops below begin, so a pure insertion skips nothing and copied only moves
    // forward.
    std::size_t end = std::max<std::size_t>(s.end, begin);
    out.append(bytes_, copied, begin - copied);
    out += s.bytes;
    copied = end;
  }
  out.append(bytes_, copied, std::string::npos);
  return out;
}

}  // namespace editionstamp
