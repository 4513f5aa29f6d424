#include "launcher/update/table_format.h"

#include <cstring>

bool FormatConversionsMatch(const std::string& text, const std::string& kinds) {
  const std::string format = text.c_str();  // printf stops at a zero byte
  size_t next = 0;                          // the kind the next conversion must have
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    ++i;
    if (i < format.size() && format[i] == '%') continue;
    while (i < format.size() && std::strchr("-+ #0", format[i])) ++i;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
    if (i < format.size() && format[i] == '.') {
      ++i;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
    }
    bool modified = false;
    while (i < format.size() && format[i] == 'h') {
      ++i;
      modified = true;
    }
    if (i >= format.size() || next >= kinds.size()) return false;
    const char conversion = format[i];
    const char kind = kinds[next++];
    if (kind == 's' && (conversion != 's' || modified)) return false;
    if (kind == 'd' && !std::strchr("diuxXoc", conversion)) return false;
    if (kind != 's' && kind != 'd') return false;
  }
  return next == kinds.size();
}
