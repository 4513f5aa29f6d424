#include "launcher/update/table_format.h"

#include <cstring>

#include "launcher/update/update_log.h"

namespace {

// A width or a precision is a count of bytes printf produces: a text from
// the layout file may ask for a line's worth, not for gigabytes.
constexpr unsigned kMaxFieldDigits = 3;

// Skips the digits at `i`; false when there are more than kMaxFieldDigits
// of them after any leading zeros.
bool SkipField(const std::string& format, size_t& i) {
  while (i < format.size() && format[i] == '0') ++i;
  const size_t start = i;
  while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
  return i - start <= kMaxFieldDigits;
}

bool RefuseField(const std::string& format) {
  UpdateLogText(kUpdateLogFile, "format text refused, width or precision over " +
                                    std::to_string(kMaxFieldDigits) + " digits: " + format);
  return false;
}

}  // namespace

bool FormatConversionsMatch(const std::string& text, const std::string& kinds) {
  const std::string format = text.c_str();  // printf stops at a zero byte
  size_t next = 0;                          // the kind the next conversion must have
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    ++i;
    if (i < format.size() && format[i] == '%') continue;
    while (i < format.size() && std::strchr("-+ #0", format[i])) ++i;
    if (!SkipField(format, i)) return RefuseField(format);
    if (i < format.size() && format[i] == '.') {
      ++i;
      if (!SkipField(format, i)) return RefuseField(format);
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
