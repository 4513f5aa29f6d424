#include "launcher/update/string_table.h"

#include <mutex>
#include <utility>

namespace {

std::mutex g_mutex;
// Never destroyed: the engine's static object still looks up texts when it
// closes its log at process exit.
std::map<std::string, std::string>& Table() {
  static auto* table = new std::map<std::string, std::string>;
  return *table;
}

constexpr size_t kNoConversion = std::string::npos;
constexpr size_t kUnusable = std::string::npos - 1;

// Position of the only conversion of `text` when it is "%s"; kNoConversion
// when there is none; kUnusable for several or another kind. "%%" is a
// literal percent sign.
size_t SingleStringConversion(const std::string& text) {
  size_t found = kNoConversion;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 1 < text.size() && text[i + 1] == '%') {
      ++i;
      continue;
    }
    if (found != kNoConversion || i + 1 >= text.size() || text[i + 1] != 's') return kUnusable;
    found = i;
  }
  return found;
}

std::string UnescapePercents(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
  }
  return out;
}

}  // namespace

std::string StringTable::Text(const std::string& key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = Table().find(key);
  return it == Table().end() ? kMissing : it->second;
}

void StringTable::Load(std::map<std::string, std::string> entries) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Table() = std::move(entries);
}

void StringTable::Set(const std::string& key, const std::string& text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Table()[key] = text;
}

std::string FormatTableText(const std::string& key, const std::string& argument) {
  const std::string text = StringTable::Text(key);
  const size_t at = SingleStringConversion(text);
  if (at == kUnusable) return text;
  if (at == kNoConversion) return UnescapePercents(text);
  return UnescapePercents(text.substr(0, at)) + argument + UnescapePercents(text.substr(at + 2));
}
