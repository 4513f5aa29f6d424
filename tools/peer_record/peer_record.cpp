/*
 * Keeps one process-wide record file, opened for appending by OpenRecord. Record writes and
 * flushes a line only once that open has succeeded and otherwise does nothing; Hex turns bytes
 * into text for such lines.
 */
#include "tools/peer_record/peer_record.h"

#include <cstdio>

namespace peer {
namespace {
std::FILE* g_record = nullptr;
}  // namespace

void OpenRecord(const char* path) {
  if (path && *path) g_record = std::fopen(path, "ab");
}

void Record(const std::string& line) {
  if (!g_record) return;
  std::fprintf(g_record, "%s\n", line.c_str());
  std::fflush(g_record);
}

std::string Hex(const void* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<const unsigned char*>(data)[i];
    // The high nibble comes first, so the byte 0xA7 becomes "a7" and each byte always gives two
    // characters.
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace peer
