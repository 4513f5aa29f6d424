#include "launcher/transfer/buffered_reader.h"

#include <algorithm>
#include <cstring>

bool CBufferedReader::Refill() {
  if (count_ == kCapacity) return true;
  if (count_ == 0) readPos_ = writePos_ = 0;
  // The free space up to the end of the ring, or up to the read position.
  size_t room = writePos_ >= readPos_ ? kCapacity - writePos_ : readPos_ - writePos_;
  size_t n = socket_.Receive(ring_ + writePos_, room, timeoutMs_);
  if (n == 0) return false;
  writePos_ = (writePos_ + n) % kCapacity;
  count_ += n;
  return true;
}

bool CBufferedReader::ReadByte(char& c) {
  if (count_ == 0 && !Refill()) return false;
  c = ring_[readPos_];
  readPos_ = (readPos_ + 1) % kCapacity;
  --count_;
  return true;
}

bool CBufferedReader::ReadLine(std::string& line, size_t maxChars, bool& complete) {
  line.clear();
  complete = false;
  char c;
  while (line.size() < maxChars) {
    if (!ReadByte(c)) return !line.empty();
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      complete = true;
      return true;
    }
    line += c;
  }
  return true;
}

size_t CBufferedReader::Read(char* buffer, size_t size) {
  // With nothing buffered, a read at least as large as the ring receives
  // straight into the caller's buffer: the copy would only cost time.
  if (count_ == 0 && size >= kCapacity) return socket_.Receive(buffer, size, timeoutMs_);
  if (count_ == 0 && !Refill()) return 0;
  size_t contiguous = std::min(count_, kCapacity - readPos_);
  size_t n = std::min(size, contiguous);
  std::memcpy(buffer, ring_ + readPos_, n);
  readPos_ = (readPos_ + n) % kCapacity;
  count_ -= n;
  return n;
}
