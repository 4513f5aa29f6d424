// Zip archives for the wrapper's tests: written entry by entry with minizip's
// writer, raw when an entry must lie about itself, and on Linux the real zip
// and unzip programs run in a shell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/pack_bytes.h"

namespace zip_fixtures {

struct RawEntry {
  std::string name;
  std::string data;  // bytes as stored: raw deflate when deflated
  bool deflated = false;
  uint64_t statedSize = 0;  // uncompressed size written in the headers
  uint32_t crc = 0;
  bool utf8Name = false;  // general purpose flag bit 11: the name is UTF-8
};

// An honest entry: `content` deflated (or stored), its true size and CRC.
RawEntry Entry(const std::string& name, const std::string& content, bool deflated = true);
std::string RawDeflate(const std::string& content);
uint32_t Crc(const std::string& content);

// Writes the archive to the native path; every entry dated 2020-06-15 10:20:30.
bool WriteZip(const std::string& nativePath, const std::vector<RawEntry>& entries);
// An archive of one stored entry whose data `copies` directory records all
// name (as "0.bin", "1.bin", ...): entries sharing their bytes.
std::string OverlappingZip(const std::string& data, int copies);
// An archive without entries whose end record claims `entries` of them.
std::string ClaimedEntriesZip(uint64_t entries);

// The engine's target for an entry: "dest\\" + the name in small letters
// with backslashes.
std::string EngineTarget(const std::string& name);
// Every regular file below `root` (native path), relative to it with '/',
// but for the launcher log that a refusal may open there.
std::vector<std::string> FilesBelow(const std::string& root);

#ifndef _WIN32
// Output (stdout and stderr) and exit code of a shell command, for the Linux
// programs (zip, unzip, 7z) that make and read reference archives.
struct ShellRun {
  std::string output;
  int exitCode = -1;
};
ShellRun Shell(const std::string& command);
std::string Quoted(const std::string& text);
#endif

// Bytes that do not compress much.
using pack_bytes::Noise;

}  // namespace zip_fixtures
