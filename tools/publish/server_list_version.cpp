/*
 * Reads a server list's version tag, first from the bytes as they are and then from the bytes
 * descrambled.
 */
#include "tools/publish/server_list_version.h"

#include <cstring>

#include "common/scramble_key.h"
#include "common/tstring.h"
#include "platform/fs.h"

namespace {

constexpr char kTag[] = "#ver:";

// The search stops at the first zero byte, as a C string search does.
bool Find(const std::string& bytes, int& version) {
  const char* text = bytes.c_str();
  const char* tag = std::strstr(text, kTag);
  if (!tag) return false;
  // Parsing starts just after the tag, so "#ver:12" gives 12.
  version = static_cast<int>(_tstringA(tag + sizeof kTag - 1).ToInt());
  return true;
}

}  // namespace

int ServerListVersionOf(std::string bytes) {
  int version = 0;
  // Plain text wins. Only when it has no tag are the bytes descrambled, and that changes only this
  // function's own copy.
  if (Find(bytes, version)) return version;
  scramble::ScrambleServerListBytes(bytes);
  return Find(bytes, version) ? version : 0;
}

int ReadServerListVersion(const std::string& path) {
  std::string bytes;
  if (!platform::fs::ReadWholeFile(path, bytes, 64u << 20)) return 0;
  return ServerListVersionOf(std::move(bytes));
}
