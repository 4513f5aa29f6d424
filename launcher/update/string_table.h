// The process-wide string table: display and log texts by key, loaded from
// the layout file at start-up. A missing key gives "nullString".
#pragma once

#include <map>
#include <string>

class StringTable {
 public:
  static constexpr const char* kMissing = "nullString";

  // The text of `key`, or "nullString".
  static std::string Text(const std::string& key);
  // Replaces the whole table.
  static void Load(std::map<std::string, std::string> entries);
  static void Set(const std::string& key, const std::string& text);
};

// The text of `key` formatted with `argument` as printf would with one "%s".
// The text comes from a file, so it is used as a format only when its one
// conversion is "%s" (or it has none); otherwise it is returned as it stands.
std::string FormatTableText(const std::string& key, const std::string& argument);
