/*
 * XORs scrambled files with the shared keys: XML bytes cycle through the key by byte position, and
 * server-list bytes all use one key byte.
 */
#include "common/scramble_key.h"

namespace scramble {

void ScrambleXmlBytes(std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ kXmlKey[i % kXmlKeyLength]);
}

void ScrambleServerListBytes(std::string& bytes) {
  for (char& c : bytes) c = static_cast<char>(static_cast<unsigned char>(c) ^ kServerListKey);
}

std::string TwinName(const std::string& plainName) {
  std::string twin = plainName;
  if (twin.size() > 4) twin[twin.size() - 3] = 'e';
  return twin;
}

}  // namespace scramble
