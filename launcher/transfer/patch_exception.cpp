#include "launcher/transfer/patch_exception.h"

#include <cstdarg>
#include <string>

#include "common/format_text.h"

PatchException::PatchException(int code, const char* format, ...) : code_(code) {
  std::string text;
  va_list args;
  va_start(args, format);
  FormatTextV(text, format, args);
  va_end(args);
  message_ = text;
}
