/*
 * A single-pass, non-validating parser that records, for each element in document order, where its
 * start tag, name, end tag and first text node lie in the bytes, with parent, first-child and
 * next-sibling links. Run handles the byte-order mark and declaration, checks the bytes for their
 * encoding, then calls Step until the input ends; each Step dispatches on the markup at pos_. A
 * stack of open elements tracks nesting, each one's last child, and whether it has seen a child
 * node. Any malformed construct, a second root or an unclosed root makes the whole parse fail.
 */
#include "editionstamp/xml_parser.h"

#include <algorithm>
#include <string>
#include <utility>

#include "editionstamp/xml_text.h"

namespace editionstamp {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Setting bit 0x20 maps ASCII capitals onto lower case, so "utf-8" matches "UTF-8".
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  }
  return true;
}

class Parser {
 public:
  explicit Parser(std::string_view bytes) : b_(bytes), n_(bytes.size()) {}

  std::optional<std::vector<XmlElementSpan>> Run() {
    // Oversized input fails before any scan.
    if (n_ > kMaxDocumentBytes) return std::nullopt;
    bool bom = b_.substr(0, kBom.size()) == kBom;
    if (bom) pos_ = kBom.size();
    std::optional<std::string_view> encoding;
    if (!ReadDeclaration(&encoding)) return std::nullopt;
    // Without a byte-order mark or declared encoding the document is UTF-8;
    // other declared encodings are ASCII-based (GBK) and kept byte for byte.
    bool utf8 = bom || !encoding || EqualsNoCase(*encoding, "UTF-8") || EqualsNoCase(*encoding, "UTF8");
    if (!AreDocumentBytesValid(b_, utf8)) return std::nullopt;
    while (pos_ < n_) {
      if (!Step()) return std::nullopt;
    }
    // Input that ends with an element still open, or that has no element at all, fails.
    if (!rootClosed_) return std::nullopt;
    return std::move(elements_);
  }

 private:
  // One entry per element whose end tag is still unread: lastChild lets the next child be linked
  // at once, and sawNode decides which child node is the first.
  struct Open {
    ElementId id;
    ElementId lastChild;
    bool sawNode;
  };

  bool StartsWith(std::string_view s) const { return b_.substr(pos_, s.size()) == s; }
  void SkipSpace() {
    while (pos_ < n_ && IsXmlSpace(b_[pos_])) ++pos_;
  }
  bool ReadName() {
    if (pos_ >= n_ || !IsNameStartByte(b_[pos_])) return false;
    while (pos_ < n_ && IsNameByte(b_[pos_])) ++pos_;
    return true;
  }
  // Moves past the next occurrence of end; false when there is none.
  bool SkipPast(std::string_view end, std::size_t* found = nullptr) {
    std::size_t at = b_.find(end, pos_);
    if (at == std::string_view::npos) return false;
    if (found) *found = at;
    pos_ = at + end.size();
    return true;
  }

  // "<?xml version=... encoding=... ?>", allowed only at the very start.
  bool ReadDeclaration(std::optional<std::string_view>* encoding) {
    // Without "<?xml" followed by white space there is no declaration, and nothing is consumed.
    if (!StartsWith("<?xml") || pos_ + 5 >= n_ || !IsXmlSpace(b_[pos_ + 5])) return true;
    pos_ += 5;
    std::size_t end;
    std::size_t from = pos_;
    if (!SkipPast("?>", &end)) return false;
    std::string_view body = b_.substr(from, end - from);
    std::size_t v = body.find_first_not_of(" \t\r\n");
    // The body must begin with "version"; "encoding" is then searched for anywhere in the body as
    // plain text.
    if (v == std::string_view::npos || body.substr(v, 7) != "version") return false;
    std::size_t e = body.find("encoding");
    if (e == std::string_view::npos) return true;
    e = body.find_first_not_of(" \t\r\n", e + 8);
    if (e == std::string_view::npos || body[e] != '=') return false;
    e = body.find_first_not_of(" \t\r\n", e + 1);
    if (e == std::string_view::npos || (body[e] != '"' && body[e] != '\'')) return false;
    std::size_t close = body.find(body[e], e + 1);
    if (close == std::string_view::npos) return false;
    *encoding = body.substr(e + 1, close - e - 1);
    return true;
  }

  bool Step() {
    // Anything not starting with '<' is character data up to the next '<' or the end of input.
    if (b_[pos_] != '<') return ReadCharData();
    if (StartsWith("<!--")) return ReadComment();
    if (StartsWith("<![CDATA[")) return ReadCData();
    if (StartsWith("<!DOCTYPE")) return ReadDoctype();
    if (StartsWith("<?")) return ReadProcessingInstruction();
    if (StartsWith("</")) return ReadEndTag();
    return ReadStartTag();
  }

  // A child node of the open element; tells whether it is the first one.
  bool NoteNode() {
    // Nodes outside the root, such as comments and processing instructions, report not first and
    // change nothing.
    if (open_.empty()) return false;
    bool first = !open_.back().sawNode;
    open_.back().sawNode = true;
    return first;
  }

  bool ReadCharData() {
    std::size_t begin = pos_;
    std::size_t end = b_.find('<', pos_);
    if (end == std::string_view::npos) end = n_;
    std::string_view data = b_.substr(begin, end - begin);
    pos_ = end;
    // Outside the root only white space is allowed.
    if (open_.empty()) return data.find_first_not_of(" \t\r\n") == std::string_view::npos;
    if (data.find("]]>") != std::string_view::npos || !AreReferencesValid(data)) return false;
    // Only the element's first child node is kept as its text: in "<a>x<!--c-->y</a>" Text reads
    // "x".
    if (NoteNode()) SetFirstText(XmlElementSpan::FirstNode::kCharData, begin, end);
    return true;
  }

  void SetFirstText(XmlElementSpan::FirstNode kind, std::size_t begin, std::size_t end) {
    XmlElementSpan& e = elements_[open_.back().id];
    e.firstNode = kind;
    e.textBegin = static_cast<std::uint32_t>(begin);
    e.textEnd = static_cast<std::uint32_t>(end);
  }

  bool ReadComment() {
    std::size_t from = pos_ + 4;
    pos_ = from;
    std::size_t dashes;
    // SkipPast stops after the first "--", which must then be followed by '>', so "<!-- a -- b
    // -->" fails.
    if (!SkipPast("--", &dashes) || pos_ >= n_ || b_[pos_] != '>') return false;  // "--" only as "-->"
    ++pos_;
    NoteNode();
    return true;
  }

  bool ReadCData() {
    // CDATA outside the root fails; the recorded span includes the "<![CDATA[" and "]]>" markers,
    // which Text strips.
    if (open_.empty()) return false;
    std::size_t begin = pos_;
    pos_ += 9;
    if (!SkipPast("]]>")) return false;
    if (NoteNode()) SetFirstText(XmlElementSpan::FirstNode::kCData, begin, pos_);
    return true;
  }

  bool ReadProcessingInstruction() {
    pos_ += 2;
    std::size_t target = pos_;
    if (!ReadName()) return false;
    // A target "xml" in any letter case is a declaration that did not come first, which fails.
    if (EqualsNoCase(b_.substr(target, pos_ - target), "xml")) return false;  // declaration out of place
    if (!StartsWith("?>") && (pos_ >= n_ || !IsXmlSpace(b_[pos_]))) return false;
    if (!SkipPast("?>")) return false;
    NoteNode();
    return true;
  }

  // The document type is skipped whole, internal subset included; entities it
  // declares are never expanded (see AreReferencesValid).
  bool ReadDoctype() {
    // Only one document type, and only before the root element.
    if (sawRoot_ || sawDoctype_) return false;
    sawDoctype_ = true;
    pos_ += 9;
    if (pos_ >= n_ || !IsXmlSpace(b_[pos_])) return false;
    bool inSubset = false;
    while (pos_ < n_) {
      char c = b_[pos_];
      // Quoted literals are jumped over whole so that a '>' or bracket inside them ends neither
      // the declaration nor the subset.
      if (c == '"' || c == '\'') {
        std::size_t close = b_.find(c, pos_ + 1);
        if (close == std::string_view::npos) return false;
        pos_ = close + 1;
      } else if (inSubset && StartsWith("<!--")) {
        pos_ += 4;
        if (!SkipPast("-->")) return false;
      } else if (inSubset && StartsWith("<?")) {
        if (!SkipPast("?>")) return false;
      } else if (c == '[' && !inSubset) {
        inSubset = true;
        ++pos_;
      } else if (c == ']' && inSubset) {
        inSubset = false;
        ++pos_;
      } else if (c == '>' && !inSubset) {
        ++pos_;
        return true;
      } else {
        ++pos_;
      }
    }
    return false;
  }

  bool ReadStartTag() {
    if (open_.empty() && sawRoot_) return false;  // a second root
    std::size_t begin = pos_;
    ++pos_;
    if (!ReadName()) return false;
    XmlElementSpan e;
    e.openBegin = static_cast<std::uint32_t>(begin);
    e.nameEnd = static_cast<std::uint32_t>(pos_);
    attributeNames_.clear();
    for (;;) {
      // Each attribute must follow white space: "<a x='1'y='2'>" fails at y.
      bool spaced = pos_ < n_ && IsXmlSpace(b_[pos_]);
      SkipSpace();
      if (pos_ >= n_) return false;
      if (b_[pos_] == '>') {
        ++pos_;
        break;
      }
      if (StartsWith("/>")) {
        pos_ += 2;
        e.emptyTag = true;
        break;
      }
      if (!spaced || !ReadAttribute()) return false;
    }
    // Duplicates are found by sorting the names as raw bytes and comparing neighbours.
    if (!AttributeNamesUnique()) return false;
    e.openEnd = static_cast<std::uint32_t>(pos_);
    if (e.emptyTag) {
      // An empty-element tag has no end tag; its close span is the empty range at openEnd.
      e.closeBegin = e.closeEnd = e.openEnd;
    }
    ElementId id = static_cast<ElementId>(elements_.size());
    if (!open_.empty()) {
      // The element counts as a child node of its parent, so text after it is not the parent's
      // first node.
      NoteNode();
      Open& parent = open_.back();
      e.parent = parent.id;
      if (parent.lastChild == kNoElement)
        elements_[parent.id].firstChild = id;
      else
        elements_[parent.lastChild].nextSibling = id;
      parent.lastChild = id;
    }
    elements_.push_back(e);
    sawRoot_ = true;
    if (e.emptyTag) {
      // An empty-element root closes the document at once.
      rootClosed_ = open_.empty();
    } else {
      open_.push_back({id, kNoElement, false});
    }
    return true;
  }

  bool ReadAttribute() {
    std::size_t name = pos_;
    if (!ReadName()) return false;
    attributeNames_.push_back(b_.substr(name, pos_ - name));
    SkipSpace();
    if (pos_ >= n_ || b_[pos_] != '=') return false;
    ++pos_;
    SkipSpace();
    if (pos_ >= n_ || (b_[pos_] != '"' && b_[pos_] != '\'')) return false;
    std::size_t close = b_.find(b_[pos_], pos_ + 1);
    if (close == std::string_view::npos) return false;
    std::string_view value = b_.substr(pos_ + 1, close - pos_ - 1);
    pos_ = close + 1;
    // The quote that opened the value ends it, so the other kind may appear inside; a raw '<' may
    // not.
    return value.find('<') == std::string_view::npos && AreReferencesValid(value);
  }

  bool AttributeNamesUnique() {
    std::sort(attributeNames_.begin(), attributeNames_.end());
    return std::adjacent_find(attributeNames_.begin(), attributeNames_.end()) == attributeNames_.end();
  }

  bool ReadEndTag() {
    if (open_.empty()) return false;
    std::size_t begin = pos_;
    pos_ += 2;
    std::size_t name = pos_;
    if (!ReadName()) return false;
    XmlElementSpan& e = elements_[open_.back().id];
    std::string_view openName = b_.substr(e.openBegin + 1, e.nameEnd - e.openBegin - 1);
    // The end tag's name must match the innermost open element byte for byte.
    if (b_.substr(name, pos_ - name) != openName) return false;
    SkipSpace();
    if (pos_ >= n_ || b_[pos_] != '>') return false;
    ++pos_;
    e.closeBegin = static_cast<std::uint32_t>(begin);
    e.closeEnd = static_cast<std::uint32_t>(pos_);
    open_.pop_back();
    // Popping the root marks the document closed; any later start tag then fails as a second root.
    rootClosed_ = open_.empty();
    return true;
  }

  std::string_view b_;
  std::size_t n_;
  std::size_t pos_ = 0;
  std::vector<XmlElementSpan> elements_;
  std::vector<Open> open_;
  std::vector<std::string_view> attributeNames_;
  bool sawRoot_ = false;
  bool rootClosed_ = false;
  bool sawDoctype_ = false;
};

}  // namespace

std::optional<std::vector<XmlElementSpan>> ParseXml(std::string_view bytes) { return Parser(bytes).Run(); }

}  // namespace editionstamp
