// The socket layer without a server: addresses, name resolution and the
// failures a client meets first. (Whole exchanges with real servers are in
// the HTTP and FTP client tests.)
#include "platform/socket.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::net;

TEST(Socket, DottedQuadsOnly) {
  struct Row {
    const char* text;
    bool ok;
    Ipv4 address;
  } rows[] = {
      {"127.0.0.1", true, 0x7f000001},
      {"10.20.30.40", true, 0x0a141e28},
      {"255.255.255.255", true, 0xffffffff},
      {"256.0.0.1", false, 0},
      {"1.2.3", false, 0},
      {"1.2.3.4 ", false, 0},
      {"example.test", false, 0},
      {"", false, 0},
  };
  for (const Row& row : rows) {
    Ipv4 address = 0;
    EXPECT_EQ(ParseDottedIpv4(row.text, address), row.ok) << row.text;
    if (row.ok) {
      EXPECT_EQ(address, row.address) << row.text;
      EXPECT_EQ(FormatIpv4(address), row.text);
    }
  }
}

TEST(Socket, NamesResolveToTheirAddress) {
  Ipv4 address = 0;
  ASSERT_TRUE(ResolveIpv4("localhost", address));
  EXPECT_EQ(address, 0x7f000001u);
  ASSERT_TRUE(ResolveIpv4("10.1.2.3", address));
  EXPECT_EQ(address, 0x0a010203u);
  EXPECT_FALSE(ResolveIpv4("", address));
  EXPECT_FALSE(ResolveIpv4("no-such-host.invalid", address));
}

TEST(Socket, NothingListeningIsARefusalAndAClosedSocketFails) {
  TcpSocket socket;
  // Port 1 on the loopback: nothing listens there.
  EXPECT_FALSE(socket.Connect(0x7f000001, 1, 5000));
  EXPECT_EQ(socket.LastError(), SocketError::kRefused);
  EXPECT_FALSE(socket.IsOpen());
  EXPECT_FALSE(socket.LastErrorText().empty());

  char byte = 0;
  EXPECT_FALSE(socket.SendAll(&byte, 1, 100));
  EXPECT_EQ(socket.LastError(), SocketError::kFailed);
  EXPECT_EQ(socket.Receive(&byte, 1, 100), 0u);
  EXPECT_EQ(socket.LastError(), SocketError::kFailed);
  EXPECT_EQ(socket.PeerAddress(), 0u);
}

}  // namespace
