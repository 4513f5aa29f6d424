// What the misbehaving peers share: their settings, the served file's bytes,
// blocking socket helpers and the request log.
#pragma once

#include <cstdint>
#include <string>

namespace hostile {

struct Settings {
  std::string mode;
  uint64_t length = 1000;  // the served file's length
  int faults = 0;          // misbehave on the first N requests only; 0: on every one
  std::string logPath;     // one line per request when not empty
};

const Settings& GetSettings();
// Counts requests (HTTP requests, FTP RETRs) and tells whether this one
// misbehaves.
bool NextRequestMisbehaves();

// Byte i of the served file.
inline char FileByte(uint64_t i) { return static_cast<char>((i * 7 + i / 256) & 0xff); }
std::string FileBytes(uint64_t from, uint64_t to);  // [from, to)

bool SendAll(int fd, const std::string& bytes);
// One line without its CR LF; false on close.
bool ReadLine(int fd, std::string& line);
// The request head up to its empty line; empty on close or a head past 64 KiB.
std::string ReadHead(int fd);
void LogRequest(const std::string& line);
void SleepMs(int ms);
// Connections accepted and not yet closed.
int OpenConnections();
void ConnectionOpened();
void ConnectionClosed();

void ServeHttp(int fd);
void ServeFtp(int fd);

}  // namespace hostile
