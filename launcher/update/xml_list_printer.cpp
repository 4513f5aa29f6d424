/*
 * Appends TinyXML-identical markup to one growing string. Open writes the indented tag start,
 * Attribute calls add escaped pairs and EndEmpty closes the element. Escape copies runs of plain
 * bytes in one append each.
 */
#include "launcher/update/xml_list_printer.h"

#include <cstdio>

void XmlListPrinter::Declaration() {
  text_ += "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n";
}

void XmlListPrinter::Open(std::string_view name, int depth) {
  for (int i = 0; i < depth; ++i) text_ += "    ";
  text_ += '<';
  text_ += name;
}

void XmlListPrinter::Attribute(std::string_view name, std::string_view value) {
  // TinyXML quotes with apostrophes when the raw value holds a quotation mark.
  const char quote = value.find('"') == std::string_view::npos ? '"' : '\'';
  text_ += ' ';
  Escape(name, text_);
  text_ += '=';
  text_ += quote;
  Escape(value, text_);
  text_ += quote;
}

void XmlListPrinter::Attribute(std::string_view name, uint32_t value) {
  char digits[16];
  // A uint32_t has at most ten digits, so sixteen bytes never truncate.
  const int length = std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(value));
  Attribute(name, std::string_view(digits, static_cast<size_t>(length)));
}

void XmlListPrinter::EndEmpty() { text_ += " />\n"; }

void XmlListPrinter::Escape(std::string_view value, std::string& out) {
  static const char kHex[] = "0123456789ABCDEF";
  size_t plain = 0;  // start of the run of bytes copied as they are
  for (size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    const char* entity;
    switch (c) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      case '"':
        entity = "&quot;";
        break;
      case '\'':
        entity = "&apos;";
        break;
      default:
        // Bytes 32 and above, every byte of a multi-byte character included, stay in the current
        // plain run.
        if (c >= 32) continue;
        entity = nullptr;
    }
    // Flushes the plain run up to the replaced byte; the next run starts just after it.
    out.append(value.data() + plain, i - plain);
    plain = i + 1;
    if (entity) {
      out += entity;
    } else {
      // The high and low nibbles index kHex: a tab (byte 9) becomes "&#x09;".
      const char reference[] = {'&', '#', 'x', kHex[c >> 4], kHex[c & 15], ';'};
      out.append(reference, sizeof reference);
    }
  }
  out.append(value.data() + plain, value.size() - plain);
}
