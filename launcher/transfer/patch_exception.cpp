#include "launcher/transfer/patch_exception.h"

#include <cstdarg>
#include <cstdio>
#include <string>

PatchException::PatchException(int code, const char* format, ...) : code_(code) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length > 0) {
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    message_ = text;
  }
  va_end(args);
}
