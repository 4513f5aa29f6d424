// The one key of scrambled XML twins. The release tool (tools/xmltwin) that
// makes the twins uses this same definition.
#pragma once

#include <cstddef>
#include <string>

namespace scramble {

// "启动器配置文件加密钥" (launcher configuration file key): ten GBK
// characters, twenty bytes, used cyclically from the first byte of a file.
inline constexpr unsigned char kXmlKey[] = {0xC6, 0xF4, 0xB6, 0xAF, 0xC6, 0xF7, 0xC5, 0xE4, 0xD6, 0xC3,
                                            0xCE, 0xC4, 0xBC, 0xFE, 0xBC, 0xD3, 0xC3, 0xDC, 0xD4, 0xBF};
inline constexpr size_t kXmlKeyLength = sizeof kXmlKey;

// The one key byte of a scrambled server list ("config\\serverlist.ini"),
// shared with whoever publishes the list and the game that reads it.
inline constexpr unsigned char kServerListKey = 0xA7;

// XOR with the key; applying it twice gives the bytes back.
void ScrambleXmlBytes(std::string& bytes);
void ScrambleServerListBytes(std::string& bytes);

// The twin's name: the character at index length - 3 becomes 'e' when the
// name is longer than 4 characters (a.xml -> a.eml); shorter names are their
// own twin.
std::string TwinName(const std::string& plainName);

}  // namespace scramble
