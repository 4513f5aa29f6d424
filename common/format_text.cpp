/*
 * Formats printf-style arguments into a std::string in two passes, first measuring and then
 * writing.
 */
#include "common/format_text.h"

#include <cstdio>

bool FormatTextV(std::string& out, const char* format, va_list args) {
  out.clear();
  if (!format) return false;
  va_list measure;
  // Measuring consumes a va_list, so it runs on a copy and args stay usable for the write.
  va_copy(measure, args);
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) return false;
  out.resize(static_cast<size_t>(length) + 1);
  int written = std::vsnprintf(out.data(), out.size(), format, args);
  if (written != length) {
    out.clear();
    return false;
  }
  out.resize(static_cast<size_t>(length));
  return true;
}
