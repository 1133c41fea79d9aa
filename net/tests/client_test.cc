// The client exports in this process against a peer process.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "net/porthol.h"
#include "net/tests/net_test_util.h"

namespace {

using nettest::PeerArgs;
using nettest::Process;

// The first 8 bytes of every frame header, in hex as the peer scripts take and report them; the 2
// bytes after them hold the length.
const char kMarkerHex[] = "3C2D73697A652D3E";

// Reads back the message that the last wait on index received.
std::string Reply(int index) {
  char buf[PORTHOL_BUFFER_SIZE];
  int len = -1;
  GetRecvDataClient(index, buf, &len);
  return std::string(buf, static_cast<size_t>(len));
}

// Starts a peer process that listens on a free port and waits until it does.
std::unique_ptr<Process> StartServer(std::vector<std::string> args, int* port) {
  *port = nettest::FreePort();
  // The port becomes the peer's second argument, right after its mode.
  args.insert(args.begin() + 1, std::to_string(*port));
  auto peer = std::make_unique<Process>(PeerArgs(args));
  EXPECT_EQ(peer->ReadLine(), "ready");
  return peer;
}

TEST(Client, FramedAndRawEchoThroughTheLibraryListener) {
  int port;
  auto peer = StartServer({"lib-echo"}, &port);
  ASSERT_EQ(ConnectToServer("127.0.0.1", port, 2, 5000), 0);
  ASSERT_EQ(SendDataFromClient(2, "raw one", 7), 0);
  ASSERT_EQ(WaitDataOnClient(2), 0);
  EXPECT_EQ(Reply(2), "raw one");
  // From here on, messages go out framed. 6790 bytes is the largest framed payload: the 6800-byte
  // raw limit less the 10-byte header.
  SetChannelOption(2, 1);
  const std::string big(6790, 'b');
  for (const std::string& msg : {std::string("abc"), std::string("x"), big}) {
    ASSERT_EQ(SendDataFromClient(2, msg.data(), static_cast<int>(msg.size())), 0);
    ASSERT_EQ(WaitDataOnClient(2), 0);
    EXPECT_EQ(Reply(2), msg);
  }
  EXPECT_EQ(Disconnect(2), 0);
  // The peer reports the close of the connection this client held.
  EXPECT_EQ(peer->ReadLine(), "closed 1");
}

TEST(Client, WireBytesOfAFramedMessage) {
  int port;
  // Reads the 13 bytes, answers "hi" framed in three slow pieces.
  auto peer = StartServer({"raw-listen", "r:13", std::string("s:") + kMarkerHex, "p:100",
                           "s:0C00", "p:100", "s:6869", "e"},
                          &port);
  ASSERT_EQ(ConnectToServer("localhost", port, 2, 5000), 0);
  SetChannelOption(2, 1);
  ASSERT_EQ(SendDataFromClient(2, "abc", 3), 0);
  // The 13 bytes on the wire are the 8 header bytes, then the length 0D00 (13, low byte first,
  // counting the 10 header bytes), then the 3 payload bytes.
  EXPECT_EQ(peer->ReadLine(), std::string("got ") + kMarkerHex + "0D00616263");
  ASSERT_EQ(WaitDataOnClient(2), 0);
  // The reply's length 0C00 is 12, that is 10 header bytes plus 2; although it comes in pieces, it
  // is delivered as one message.
  EXPECT_EQ(Reply(2), "hi");
  Disconnect(2);
  EXPECT_EQ(peer->ReadLine(), "eof");
}

TEST(Client, FramedReplyIsRecognisedWithFramingOff) {
  int port;
  // Length 0E00 is 14: 10 header bytes and four payload bytes. The two trailing NULs are dropped,
  // which leaves ab.
  auto peer = StartServer({"raw-listen", std::string("s:") + kMarkerHex + "0E0061620000", "p:300"},
                          &port);
  ASSERT_EQ(ConnectToServer("127.0.0.1", port, 2, 5000), 0);
  ASSERT_EQ(WaitDataOnClient(2), 0);
  EXPECT_EQ(Reply(2), "ab");
  // The client's own flag is still off: its message goes out raw.
  ASSERT_EQ(SendDataFromClient(2, "r", 1), 0);
}

TEST(Client, ResultsWhenThePeerCloses) {
  int port;
  auto peer = StartServer({"raw-listen", "s:6F6E65", "c"}, &port);
  ASSERT_EQ(ConnectToServer("127.0.0.1", port, 2, 5000), 0);
  ASSERT_EQ(WaitDataOnClient(2), 0);
  EXPECT_EQ(Reply(2), "one");
  // Once the peer has closed, both kinds of wait return 1 rather than an error code.
  EXPECT_EQ(WaitDataOnClient(2), 1);
  char buf[8];
  int size = sizeof buf;
  EXPECT_EQ(WaitDataOnClientPredefined(2, buf, &size), 1);
  int rc = 0;
  // Sends right after a close can still succeed until the peer's reset comes back, so the send is
  // retried up to 20 times, 20 ms apart, until one fails.
  for (int i = 0; i < 20 && rc == 0; ++i) {
    rc = SendDataFromClient(2, "late", 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(rc, 10054);
  // The failure is also kept for WSAGetLastError.
  EXPECT_EQ(WSAGetLastError(), 10054);
}

TEST(Client, PredefinedReceiveAndTimeOut) {
  int port;
  auto peer = StartServer({"raw-listen", "s:616263", "p:2000"}, &port);
  ASSERT_EQ(ConnectToServer("127.0.0.1", port, 7, 5000), 0);
  char buf[2];
  int size = sizeof buf;
  // With 2 bytes of room, the predefined receive takes ab and leaves c for the next wait.
  ASSERT_EQ(WaitDataOnClientPredefined(7, buf, &size), 0);
  EXPECT_EQ(std::string(buf, size), "ab");
  ASSERT_EQ(SetConnectionTimeout(7, 300), 0);
  ASSERT_EQ(WaitDataOnClient(7), 0);
  EXPECT_EQ(Reply(7), "c");
  // The peer sends nothing more within the 300 ms timeout, so the wait gives 10060.
  EXPECT_EQ(WaitDataOnClient(7), 10060);
  EXPECT_EQ(WSAGetLastError(), 10060);
}

TEST(Client, ConnectFailures) {
  EXPECT_EQ(ConnectToServer("127.0.0.1", nettest::FreePort(), 2, 1000), 10061);
  EXPECT_EQ(WSAGetLastError(), 10061);
  const int rc = ConnectToServer("no-such-host.invalid", 80, 2, 1000);
  // A failed name lookup may come back as any of three codes, depending on the resolver.
  EXPECT_TRUE(rc == 11001 || rc == 11002 || rc == 11004) << rc;
  EXPECT_EQ(SendDataFromClient(3, "x", 1), 10057);  // never connected
  EXPECT_EQ(WaitDataOnClient(3), 10057);
  // Setting a timeout on a never-connected index gives 10038, while send and wait give 10057.
  EXPECT_EQ(SetConnectionTimeout(3, 100), 10038);
  EXPECT_EQ(ConnectToServer("127.0.0.1", 80, -5, 100), 10022);
  EXPECT_EQ(ConnectToServer(nullptr, 80, 2, 100), 10014);
}

// A listener whose accept queue is full drops further connection requests, so
// the attempt neither succeeds nor fails: the 2.5-second wait runs out.
TEST(Client, ConnectTimesOutAfterTwoAndAHalfSeconds) {
  const int lfd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // A backlog of 0 lets the queue fill after very few connections; the 8 non-blocking attempts
  // below fill it.
  ASSERT_EQ(listen(lfd, 0), 0);
  socklen_t len = sizeof a;
  // The bind used port 0, so the port the system chose is read back.
  getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
  std::vector<int> fillers;
  for (int i = 0; i < 8; ++i) {  // fill the queue
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(fd);
  }
  // Gives the fillers' handshakes time to fill the queue before the timed attempt starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto start = std::chrono::steady_clock::now();
  // The attempt takes about 2.5 s although 1000 ms is passed, as the bounds below check.
  EXPECT_EQ(ConnectToServer("127.0.0.1", ntohs(a.sin_port), 2, 1000), 10060);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(2400));
  EXPECT_LE(took, std::chrono::milliseconds(4000));
  // Disconnect on the index still returns 0 after the failed connect.
  EXPECT_EQ(Disconnect(2), 0);
  for (int fd : fillers) close(fd);
  close(lfd);
}

TEST(Client, HighIndexWorksAndNegativeIsRefused) {
  int port;
  auto peer = StartServer({"lib-echo"}, &port);
  // Index 500 is above the initial size of 11, so the tables grow on first use.
  ASSERT_EQ(ConnectToServer("127.0.0.1", port, 500, 5000), 0);
  SetChannelOption(500, 1);
  ASSERT_EQ(SendDataFromClient(500, "far", 3), 0);
  ASSERT_EQ(WaitDataOnClient(500), 0);
  EXPECT_EQ(Reply(500), "far");
  EXPECT_EQ(SendDataFromClient(-1, "x", 1), 10022);
  // 2000000 is above the highest allowed index (1 << 20 = 1048576), so it gives 10055.
  EXPECT_EQ(SendDataFromClient(2000000, "x", 1), 10055);
  Disconnect(500);
}

}  // namespace
