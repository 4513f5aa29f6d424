// Reads from a connected socket through a 10240-byte ring buffer: one byte,
// one line, or up to n bytes. Every refill is one receive of at most the free
// space, waiting at most the receive time-out.
#pragma once

#include <cstddef>
#include <string>

#include "platform/socket.h"

class CBufferedReader {
 public:
  static constexpr size_t kCapacity = 10240;

  CBufferedReader(platform::net::TcpSocket& socket, unsigned receiveTimeoutMs)
      : socket_(socket), timeoutMs_(receiveTimeoutMs) {}

  // False at the end of the stream, on error or on time-out.
  bool ReadByte(char& c);
  // Up to LF (dropped, with a CR before it) or maxChars characters. False
  // when nothing could be read; `complete` tells whether the LF was seen.
  bool ReadLine(std::string& line, size_t maxChars, bool& complete);
  // Up to size bytes: what is buffered, else one receive (into the ring, or
  // straight into `buffer` when size is at least the ring's capacity). 0 at
  // the end of the stream, on error or on time-out.
  size_t Read(char* buffer, size_t size);

  size_t buffered() const { return count_; }

 private:
  bool Refill();

  platform::net::TcpSocket& socket_;
  unsigned timeoutMs_;
  char ring_[kCapacity];
  size_t readPos_ = 0;
  size_t writePos_ = 0;
  size_t count_ = 0;
};
