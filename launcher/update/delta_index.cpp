/*
 * Reads and writes the delta index as XML. Parse walks each Delta element under Root, and
 * ReadEntry lowers its MD5s and name and admits the entry only when every rule holds. Admitted
 * entries are grouped by target MD5 in document order; the others are only counted. Print writes
 * the same attributes back. Find looks up the target, then scans that target's entries for a
 * matching size, base and base size.
 */
#include "launcher/update/delta_index.h"

#include <tinyxml.h>

#include <cstring>

#include "launcher/update/binary_delta.h"
#include "launcher/update/xml_list_printer.h"

namespace delta_index {

namespace {

constexpr char kRoot[] = "Root";
constexpr char kElement[] = "Delta";
constexpr size_t kMd5Length = 32;

bool IsMd5(const std::string& text) {
  if (text.size() != kMd5Length) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string Lower(const char* text) {
  std::string out = text ? text : "";
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Decimal digits only, within 32 bits.
bool Size(const char* text, uint32_t& size) {
  if (!text || !*text) return false;
  uint64_t value = 0;
  for (; *text; ++text) {
    if (*text < '0' || *text > '9') return false;
    value = value * 10 + static_cast<uint64_t>(*text - '0');
    // This is checked after each digit, so a long run of digits stops before value can overflow:
    // "4294967296" fails at its last digit.
    if (value > UINT32_MAX) return false;
  }
  size = static_cast<uint32_t>(value);
  return true;
}

bool ReadEntry(const TiXmlElement& element, Entry& entry) {
  entry.md5 = Lower(element.Attribute("MD5"));
  entry.baseMd5 = Lower(element.Attribute("Base"));
  entry.deltaMd5 = Lower(element.Attribute("DeltaMD5"));
  entry.name = Lower(element.Attribute("Name"));
  // The name must be the one DeltaName derives. The delta must be non-empty and smaller than the
  // new content, and base plus new must fit the span binary_delta can apply.
  return IsMd5(entry.md5) && IsMd5(entry.baseMd5) && IsMd5(entry.deltaMd5) && entry.md5 != entry.baseMd5 &&
         entry.name == DeltaName(entry.md5, entry.baseMd5) && Size(element.Attribute("Size"), entry.size) &&
         Size(element.Attribute("BaseSize"), entry.baseSize) &&
         Size(element.Attribute("DeltaSize"), entry.deltaSize) && entry.deltaSize > 0 &&
         entry.deltaSize < entry.size && binary_delta::Fits(entry.baseSize, entry.size);
}

}  // namespace

std::string DeltaName(const std::string& md5, const std::string& baseMd5) {
  return "deltas/" + md5 + "/" + baseMd5 + ".zst";
}

std::string Print(const std::vector<Entry>& entries) {
  XmlListPrinter printer;
  printer.Declaration();
  if (entries.empty()) {
    printer.EmptyRoot(kRoot);
    return printer.Text();
  }
  printer.OpenRoot(kRoot);
  for (const Entry& entry : entries) {
    printer.Open(kElement, 1);
    printer.Attribute("MD5", entry.md5);
    printer.Attribute("Size", entry.size);
    printer.Attribute("Base", entry.baseMd5);
    printer.Attribute("BaseSize", entry.baseSize);
    printer.Attribute("Name", entry.name);
    printer.Attribute("DeltaSize", entry.deltaSize);
    printer.Attribute("DeltaMD5", entry.deltaMd5);
    printer.EndEmpty();
  }
  printer.CloseRoot(kRoot);
  return printer.Text();
}

bool Parse(const std::string& text, Index& index) {
  index = Index();
  // An embedded NUL is refused because the parser reads c_str() and would stop there.
  if (text.size() > kMaxBytes || std::memchr(text.data(), '\0', text.size())) return false;
  TiXmlDocument doc;
  doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (doc.Error()) return false;
  const TiXmlElement* root = doc.FirstChildElement(kRoot);
  if (!root) return false;
  for (const TiXmlElement* element = root->FirstChildElement(kElement); element;
       element = element->NextSiblingElement(kElement)) {
    Entry entry;
    if (!ReadEntry(*element, entry)) {
      // A bad entry is skipped rather than fatal, and the document still parses as true.
      ++index.dropped;
      continue;
    }
    // Several deltas to one target, each from a different base, share that target's vector.
    index.byTarget[entry.md5].push_back(std::move(entry));
  }
  return true;
}

const Entry* Find(const Index& index, const std::string& md5, uint32_t size, const std::string& baseMd5,
                  uint32_t baseSize) {
  // Lowering the query matches the lower-case keys that ReadEntry stored.
  const auto deltas = index.byTarget.find(Lower(md5.c_str()));
  if (deltas == index.byTarget.end()) return nullptr;
  const std::string base = Lower(baseMd5.c_str());
  for (const Entry& entry : deltas->second) {
    if (entry.size == size && entry.baseMd5 == base && entry.baseSize == baseSize) return &entry;
  }
  return nullptr;
}

}  // namespace delta_index
