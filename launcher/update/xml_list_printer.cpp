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
  const int length = std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(value));
  Attribute(name, std::string_view(digits, static_cast<size_t>(length)));
}

void XmlListPrinter::EndEmpty() { text_ += " />\n"; }

void XmlListPrinter::Escape(std::string_view value, std::string& out) {
  const size_t n = value.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (c == '&' && i + 2 < n && value[i + 1] == '#' && value[i + 2] == 'x') {
      // A character reference passes unchanged up to (not including) its
      // ';'; without one, the last byte is left to the rules below.
      while (i + 1 < n) {
        out += value[i];
        ++i;
        if (value[i] == ';') break;
      }
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        if (c < 32) {
          static const char kHex[] = "0123456789ABCDEF";
          out += "&#x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
          out += ';';
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
}
