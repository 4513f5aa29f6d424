// FTP control-connection text: the first line is also read as a source url;
// every reply line is read as a PASV reply and as a 150 reply.
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/transfer/ftp_reply.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = fuzz_support::Bytes(data, size);
  FTP::FtpSource source;
  FTP::ParseFtpSource(bytes.substr(0, bytes.find('\n')), source);

  FTP::CReplyBuffer buffer;
  buffer.Append(bytes);
  buffer.EndsWithLine();
  std::string line;
  int code = 0;
  for (size_t lines = 0; buffer.ReadLine(line, code); ++lines) {
    if (lines > size) __builtin_trap();  // each line consumes input
    std::string address;
    uint16_t port = 0;
    FTP::ParsePasvReply(line, address, port);
    uint64_t length = 0;
    FTP::ParseAnnouncedLength(line, length);
  }
  return 0;
}
