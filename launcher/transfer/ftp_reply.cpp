#include "launcher/transfer/ftp_reply.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace FTP {

bool CReplyBuffer::ReadLine(std::string& line, int& code) {
  while (!buffer_.empty() && buffer_.back() == '\n') buffer_.pop_back();
  if (buffer_.empty()) {
    code = 0;
    return false;
  }
  size_t lf = buffer_.find('\n');
  if (lf == std::string::npos) {
    line = buffer_;
    buffer_.clear();
  } else {
    line = buffer_.substr(0, lf);
    buffer_.erase(0, lf + 1);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  code = std::atoi(line.c_str());
  return true;
}

bool ParseFtpSource(const std::string& source, FtpSource& parsed) {
  parsed = FtpSource{};
  std::string text = source;
  for (char& c : text)
    if (c == '\\') c = '/';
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

bool ParseAnnouncedLength(const std::string& line, uint64_t& length) {
  size_t open = line.find('(');
  if (open == std::string::npos || line.find(')', open) == std::string::npos) return false;
  size_t i = open + 1;
  if (i >= line.size() || !std::isdigit(static_cast<unsigned char>(line[i]))) return false;
  length = std::strtoull(line.c_str() + i, nullptr, 10);
  return true;
}

}  // namespace FTP
