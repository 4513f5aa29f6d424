/*
 * Lowercases ASCII letters and turns every byte except letters, digits, '.' and '+' into '-',
 * non-ASCII bytes included.
 */
#include "platform/file_association.h"

namespace platform {

std::string MimeTypeFor(const std::string& typeId) {
  std::string out = "application/x-";
  for (char c : typeId) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '+';
    out += keep ? c : '-';
  }
  return out;
}

}  // namespace platform
