// The text pieces of the FTP client: reply lines, source urls, PASV and 150
// replies.
#include "launcher/transfer/ftp_reply.h"

#include <gtest/gtest.h>

namespace {

// Each ReadLine takes one line, drops its CRLF and parses the leading code. With nothing left it
// returns false and sets the code to 0. A trailing line without CRLF is still returned even though
// EndsWithLine is false.
TEST(FtpReplyTest, ConsumesOneLinePerRead) {
  FTP::CReplyBuffer buffer;
  buffer.Append("331 Please specify the password.\r\n230 Login successful.\r\n");
  std::string line;
  int code = 0;
  ASSERT_TRUE(buffer.ReadLine(line, code));
  EXPECT_EQ(code, 331);
  EXPECT_EQ(line, "331 Please specify the password.");
  ASSERT_TRUE(buffer.ReadLine(line, code));
  EXPECT_EQ(code, 230);
  EXPECT_FALSE(buffer.ReadLine(line, code));
  EXPECT_EQ(code, 0);
  buffer.Append("226 Transfer complete.");
  EXPECT_FALSE(buffer.EndsWithLine());
  ASSERT_TRUE(buffer.ReadLine(line, code));
  EXPECT_EQ(code, 226);
}

// A reply opened with "227-" ends only at a line starting with "227 ". The line "2271 ..." has
// four digits and " 227 ..." is indented, so neither closes it. The lines are joined with "\n" and
// the following 150 line stays for the next read.
TEST(FtpReplyTest, ReadsAMultiLineReplyToItsLastLine) {
  FTP::CReplyBuffer buffer;
  buffer.Append("227-Entering Passive Mode\r\n2271 a line that starts with digits\r\n");
  EXPECT_TRUE(buffer.EndsWithLine());
  EXPECT_FALSE(buffer.EndsWithWholeReply());
  buffer.Append(" 227 indented, not the end\r\n227 (127,0,0,1,19,137)\r\n150 next\r\n");
  EXPECT_TRUE(buffer.EndsWithWholeReply());
  std::string line;
  int code = 0;
  ASSERT_TRUE(buffer.ReadLine(line, code));
  EXPECT_EQ(code, 227);
  EXPECT_EQ(line,
            "227-Entering Passive Mode\n2271 a line that starts with digits\n 227 indented, not the end\n"
            "227 (127,0,0,1,19,137)");
  std::string address;
  uint16_t port = 0;
  ASSERT_TRUE(FTP::ParsePasvReply(line, address, port));
  // The last two numbers give the port: 19 * 256 + 137 = 5001.
  EXPECT_EQ(port, 19 * 256 + 137);
  ASSERT_TRUE(buffer.ReadLine(line, code));
  EXPECT_EQ(code, 150);
  EXPECT_EQ(line, "150 next");
  EXPECT_FALSE(buffer.ReadLine(line, code));
}

// A port that is missing or empty becomes 0, the path loses its leading slash, and backslashes
// become slashes. "u:p@ss@h" splits at the last '@'. A missing path, a colon in the path and a
// port above 65535 are all rejected.
TEST(FtpReplyTest, ParsesSourceUrls) {
  struct Row {
    const char* name;
    const char* source;
    bool ok;
    const char* user;
    const char* password;
    const char* host;
    int port;
    const char* path;
  } rows[] = {
      {"plain", "ftp://h/dir/f.bin", true, "", "", "h", 0, "dir/f.bin"},
      {"with port", "ftp://h:2121/f.bin", true, "", "", "h", 2121, "f.bin"},
      {"user, password, port", "ftp://u:p@h:2121/a/f", true, "u", "p", "h", 2121, "a/f"},
      {"at-sign in password", "ftp://u:p@ss@h/f", true, "u", "p@ss", "h", 0, "f"},
      {"backslashes", "ftp://h\\d\\f", true, "", "", "h", 0, "d/f"},
      {"no scheme", "h/f", true, "", "", "h", 0, "f"},
      {"empty port", "ftp://h:/f", true, "", "", "h", 0, "f"},
      {"no path", "ftp://h", false, "", "", "", 0, ""},
      {"colon in path", "ftp://h/a:b", false, "", "", "", 0, ""},
      {"bad port", "ftp://h:99999/f", false, "", "", "", 0, ""},
  };
  // Fields are compared only for accepted rows, because a rejected parse leaves them unspecified
  // for this test.
  for (const Row& row : rows) {
    FTP::FtpSource parsed;
    EXPECT_EQ(FTP::ParseFtpSource(row.source, parsed), row.ok) << row.name;
    if (!row.ok) continue;
    EXPECT_EQ(parsed.user, row.user) << row.name;
    EXPECT_EQ(parsed.password, row.password) << row.name;
    EXPECT_EQ(parsed.host, row.host) << row.name;
    EXPECT_EQ(parsed.port, row.port) << row.name;
    EXPECT_EQ(parsed.path, row.path) << row.name;
  }
}

// A PASV reply needs six numbers in parentheses, each 0..255, with the port as the fifth times 256
// plus the sixth: 109 * 256 + 198 = 28102. A trailing dot is allowed.
TEST(FtpReplyTest, ParsesPassiveAndLengthReplies) {
  struct PasvRow {
    const char* name;
    const char* line;
    bool ok;
    const char* address;
    int port;
  } pasv[] = {
      {"vsftpd", "227 Entering Passive Mode (10,0,0,5,19,137).", true, "10.0.0.5", 5001},
      {"loopback", "227 Entering Passive Mode (127,0,0,1,109,198)", true, "127.0.0.1", 28102},
      {"no parenthesis", "227 Entering Passive Mode 127,0,0,1,1,2", false, "", 0},
      {"five numbers", "227 (127,0,0,1,2)", false, "", 0},
      {"number too big", "227 (127,0,0,1,256,2)", false, "", 0},
      {"not numbers", "227 (a,b,c,d,e,f)", false, "", 0},
  };
  for (const PasvRow& row : pasv) {
    std::string address;
    uint16_t port = 0;
    EXPECT_EQ(FTP::ParsePasvReply(row.line, address, port), row.ok) << row.name;
    if (!row.ok) continue;
    EXPECT_EQ(address, row.address) << row.name;
    EXPECT_EQ(port, row.port) << row.name;
  }

  // The announced length is the number inside the parentheses. 5000000000 exceeds 32 bits, so a
  // 64-bit result is needed. A missing opening or closing parenthesis is rejected.
  struct LengthRow {
    const char* name;
    const char* line;
    bool ok;
    uint64_t length;
  } lengths[] = {
      {"vsftpd", "150 Opening BINARY mode data connection for f.bin (1234 bytes).", true, 1234},
      {"large", "150 Opening (5000000000 bytes)", true, 5000000000ull},
      {"no parenthesis", "150 Opening BINARY mode data connection", false, 0},
      {"no closing parenthesis", "150 Opening (1234 bytes", false, 0},
  };
  for (const LengthRow& row : lengths) {
    uint64_t length = 0;
    EXPECT_EQ(FTP::ParseAnnouncedLength(row.line, length), row.ok) << row.name;
    if (row.ok) {
      EXPECT_EQ(length, row.length) << row.name;
    }
  }
}

}  // namespace
