// Prints file lists and the download list with the very bytes TinyXML's own
// printer gives for the same document (declaration, four-space indent, LF
// line ends, attribute escaping and quoting), without building a document:
// lists run to a hundred thousand entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class XmlListPrinter {
 public:
  // The declaration version "1.0", encoding "utf-8", standalone "yes".
  void Declaration();
  // "<name" at the given depth; attributes follow, then EndEmpty.
  void Open(std::string_view name, int depth);
  void Attribute(std::string_view name, std::string_view value);
  void Attribute(std::string_view name, uint32_t value);
  // " />" and the line end.
  void EndEmpty();
  void OpenRoot(std::string_view name) { text_ += '<', text_ += name, text_ += ">\n"; }
  void CloseRoot(std::string_view name) { text_ += "</", text_ += name, text_ += ">\n"; }
  void EmptyRoot(std::string_view name) { text_ += '<', text_ += name, text_ += " />\n"; }

  void Reserve(size_t bytes) { text_.reserve(bytes); }
  const std::string& Text() const { return text_; }

  // TinyXML's escaping of one attribute value or name: the five markup
  // characters as entities, bytes below 32 as "&#xNN;", the rest unchanged.
  static void Escape(std::string_view value, std::string& out);

 private:
  std::string text_;
};
