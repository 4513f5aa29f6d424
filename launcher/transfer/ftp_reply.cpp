#include "launcher/transfer/ftp_reply.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "common/gbk_bytes.h"

namespace FTP {

namespace {

// "227-" opens a multi-line reply: its code, else an empty text.
std::string OpeningCode(const std::string& line) {
  if (line.size() < 4 || line[3] != '-') return std::string();
  for (size_t i = 0; i < 3; ++i)
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return std::string();
  return line.substr(0, 3);
}

// The line that closes the reply opened with `code`: the code and a blank
// (or the code alone).
bool ClosesReply(const std::string& line, const std::string& code) {
  return line.compare(0, 3, code) == 0 && (line.size() == 3 || line[3] == ' ' || line[3] == '\r');
}

}  // namespace

bool CReplyBuffer::EndsWithWholeReply() const {
  if (!EndsWithLine()) return false;
  std::string open;
  size_t start = 0;
  while (start < buffer_.size()) {
    size_t lf = buffer_.find('\n', start);
    std::string line = buffer_.substr(start, lf - start);
    if (open.empty())
      open = OpeningCode(line);
    else if (ClosesReply(line, open))
      open.clear();
    start = lf + 1;
  }
  return open.empty();
}

bool CReplyBuffer::ReadLine(std::string& line, int& code) {
  while (!buffer_.empty() && buffer_.back() == '\n') buffer_.pop_back();
  if (buffer_.empty()) {
    code = 0;
    return false;
  }
  size_t taken = 0;  // how much of the buffer the reply takes
  line.clear();
  std::string open;
  bool first = true;
  while (taken < buffer_.size()) {
    size_t lf = buffer_.find('\n', taken);
    std::string piece = buffer_.substr(taken, lf == std::string::npos ? std::string::npos : lf - taken);
    taken = lf == std::string::npos ? buffer_.size() : lf + 1;
    if (!piece.empty() && piece.back() == '\r') piece.pop_back();
    if (!line.empty()) line += '\n';
    line += piece;
    if (first) {
      first = false;
      open = OpeningCode(piece);
      if (open.empty()) break;
    } else if (ClosesReply(piece, open)) {
      break;
    }
  }
  buffer_.erase(0, taken);
  code = std::atoi(line.c_str());
  return true;
}

bool ParseFtpSource(const std::string& source, FtpSource& parsed) {
  parsed = FtpSource{};
  std::string text = source;
  GbkBackslashesToSlashes(text);
  if (text.compare(0, 6, "ftp://") == 0) text.erase(0, 6);
  size_t at = text.rfind('@');
  if (at != std::string::npos) {
    size_t colon = text.find(':');
    if (colon != std::string::npos && colon < at) {
      parsed.user = text.substr(0, colon);
      parsed.password = text.substr(colon + 1, at - colon - 1);
      text.erase(0, at + 1);
    }
  }
  size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  size_t colon = text.find(':');
  if (colon != std::string::npos && colon > slash) return false;
  if (colon != std::string::npos) {
    parsed.host = text.substr(0, colon);
    std::string digits = text.substr(colon + 1, slash - colon - 1);
    if (!digits.empty()) {
      if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
      parsed.port = std::atoi(digits.c_str());
      if (parsed.port <= 0 || parsed.port > 65535) return false;
    }
  } else {
    parsed.host = text.substr(0, slash);
  }
  parsed.path = text.substr(slash + 1);
  return true;
}

bool ParsePasvReply(const std::string& line, std::string& address, uint16_t& port) {
  size_t open = line.find('(');
  size_t close = line.find(')', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || close == std::string::npos) return false;
  std::string inner = line.substr(open + 1, close - open - 1);
  std::vector<int> numbers;
  size_t start = 0;
  for (;;) {
    size_t comma = inner.find(',', start);
    std::string piece = inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (piece.empty() || piece.size() > 3 || piece.find_first_not_of("0123456789") != std::string::npos)
      return false;
    int value = std::atoi(piece.c_str());
    if (value > 255) return false;
    numbers.push_back(value);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (numbers.size() != 6) return false;
  address = std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." + std::to_string(numbers[2]) +
            "." + std::to_string(numbers[3]);
  port = static_cast<uint16_t>(numbers[4] * 256 + numbers[5]);
  return port != 0;
}

bool ParseSizeReply(const std::string& reply, uint64_t& size) {
  size_t lf = reply.rfind('\n');
  std::string last = lf == std::string::npos ? reply : reply.substr(lf + 1);
  if (last.size() < 5 || last.compare(0, 4, "213 ") != 0 ||
      !std::isdigit(static_cast<unsigned char>(last[4])))
    return false;
  size = std::strtoull(last.c_str() + 4, nullptr, 10);
  return true;
}

bool ParseAnnouncedLength(const std::string& line, uint64_t& length) {
  size_t open = line.find('(');
  if (open == std::string::npos || line.find(')', open) == std::string::npos) return false;
  size_t i = open + 1;
  if (i >= line.size() || !std::isdigit(static_cast<unsigned char>(line[i]))) return false;
  length = std::strtoull(line.c_str() + i, nullptr, 10);
  return true;
}

}  // namespace FTP
