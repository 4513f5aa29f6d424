// The text pieces of the FTP downloader: the reply buffer of the control
// connection, and what is read out of a source url, a PASV reply and a 150
// reply.
#pragma once

#include <cstdint>
#include <string>

namespace FTP {

// Text received on the control connection and not yet consumed.
class CReplyBuffer {
 public:
  void Append(const std::string& text) { buffer_ += text; }
  void Clear() { buffer_.clear(); }
  const std::string& text() const { return buffer_; }
  // True when the buffer ends with a whole line.
  bool EndsWithLine() const { return !buffer_.empty() && buffer_.back() == '\n'; }
  // True when it ends with a whole line that closes any multi-line reply
  // ("227-..." is open until a line starting "227 ").
  bool EndsWithWholeReply() const;
  // Takes the first reply and the number it starts with; false when nothing
  // is left. A multi-line reply comes whole, its lines (without CR) joined
  // by LF, so what a server put on any of its lines is seen.
  bool ReadLine(std::string& line, int& code);

 private:
  std::string buffer_;
};

// "ftp://user:password@host:port/path", every piece but host and path
// optional; backslashes count as slashes.
struct FtpSource {
  std::string user, password;  // empty when the url names none
  std::string host;
  int port = 0;  // 0 when the url names none
  std::string path;
};
// False for a url without a path or with a ":" inside the path.
bool ParseFtpSource(const std::string& source, FtpSource& parsed);

// "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)": the address the server
// names and the port p1 * 256 + p2.
bool ParsePasvReply(const std::string& line, std::string& address, uint16_t& port);

// "213 1234" (the last line of a SIZE reply): 1234.
bool ParseSizeReply(const std::string& reply, uint64_t& size);

// "150 Opening BINARY mode data connection for f (1234 bytes)": 1234.
bool ParseAnnouncedLength(const std::string& line, uint64_t& length);

}  // namespace FTP
