// The listener exports in this process against a plain-socket peer process.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "net/porthol.h"
#include "net/tests/net_test_util.h"

namespace {

using nettest::Hex;
using nettest::PeerArgs;
using nettest::Process;

// A framed message starts with these 8 marker bytes, followed by a two-byte little-endian length.
// That length counts the marker, the length field and the payload together.
const char kMarkerHex[] = "3C2D73697A652D3E";

// A listener on a free port at a fresh index, and a peer connecting to it.
class ListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = nettest::FreePort();
    // The last argument is the receive timeout in milliseconds, as ReceiveTimesOut shows with 300.
    ASSERT_EQ(CreateLissener(port_, idx_, 5000), 0);
  }
  void TearDown() override { DestroyLissener(idx_); }

  // Starts a raw peer running steps and accepts its connection.
  std::unique_ptr<Process> Connect(std::vector<std::string> steps) {
    // The peer connects before Lissen is called, so its connection waits in the listen backlog and
    // is accepted without a race.
    steps.insert(steps.begin(), {"raw-connect", std::to_string(port_)});
    auto peer = std::make_unique<Process>(PeerArgs(steps));
    EXPECT_EQ(Lissen(idx_), 0);
    return peer;
  }

  std::string Message() {
    char buf[PORTHOL_BUFFER_SIZE];
    int len = -1;
    // GetRecvDataServer both returns the length and stores it in len, and the two must agree.
    const int n = GetRecvDataServer(idx_, buf, &len);
    EXPECT_EQ(n, len);
    return std::string(buf, static_cast<size_t>(len));
  }

  int port_ = 0;
  // Each test its own entries: a listener entry stays framed for its life.
  static inline int next_index_ = 100;
  // Each test takes the next block of ten indices, which leaves idx_+1 to idx_+9 free for its
  // extra entries.
  int idx_ = (next_index_ += 10);
};

TEST_F(ListenerTest, FramedMessageInSlowPiecesIsReassembledAndAnsweredFramed) {
  // The "abc" frame is 8 + 2 + 3 = 13 bytes, length 0D00, sent in four pieces 150 ms apart, and
  // the listener must join them into one message. The reply is framed the same way, which is why
  // the peer reads exactly 13 bytes.
  auto peer = Connect({std::string("s:") + kMarkerHex, "p:150", "s:0D00", "p:150", "s:6162",
                       "p:150", "s:63", "r:13", "e"});
  ASSERT_EQ(WaitDataOnLissener(idx_), 0);
  EXPECT_EQ(Message(), "abc");
  ASSERT_EQ(SendDataFromLissener(idx_, "xyz", 3), 0);
  EXPECT_EQ(peer->ReadLine(), "connected");
  EXPECT_EQ(peer->ReadLine(), std::string("got ") + kMarkerHex + "0D0078797A");
  // Stopping the connection lets the peer's "e" step reach the end of the stream and print "eof".
  StopLissen(idx_);
  EXPECT_EQ(peer->ReadLine(), "eof");
}

TEST_F(ListenerTest, RawMessageIsAnsweredRaw) {
  // Bytes without the marker are delivered as they are, and the reply to them goes out unframed,
  // so the peer's two-byte read gets just the payload.
  auto peer = Connect({"s:68656C6C6F", "r:2"});
  ASSERT_EQ(WaitDataOnLissener(idx_), 0);
  EXPECT_EQ(Message(), "hello");
  ASSERT_EQ(SendDataFromLissener(idx_, "ok", 2), 0);
  // Skips the peer's "connected" line.
  peer->ReadLine();
  EXPECT_EQ(peer->ReadLine(), "got 6F6B");
}

TEST_F(ListenerTest, AnswersStayFramedAfterOneFramedMessage) {
  // After one framed message, the connection stays framed. The later unmarked byte is delivered
  // raw, yet its answer still carries the marker and an 11-byte length (8 + 2 + 1).
  auto peer = Connect({std::string("s:") + kMarkerHex + "0B0041", "r:11", "s:42", "r:11"});
  ASSERT_EQ(WaitDataOnLissener(idx_), 0);
  ASSERT_EQ(SendDataFromLissener(idx_, "1", 1), 0);
  ASSERT_EQ(WaitDataOnLissener(idx_), 0);  // a raw message now
  EXPECT_EQ(Message(), "B");
  ASSERT_EQ(SendDataFromLissener(idx_, "2", 1), 0);  // still framed
  peer->ReadLine();
  EXPECT_EQ(peer->ReadLine(), std::string("got ") + kMarkerHex + "0B0031");
  EXPECT_EQ(peer->ReadLine(), std::string("got ") + kMarkerHex + "0B0032");
}

TEST_F(ListenerTest, BackToBackMessagesAndTrailingNuls) {
  // "ab\0\0" framed, then "cd" framed, sent in one piece.
  auto peer = Connect({std::string("s:") + kMarkerHex + "0E0061620000" + kMarkerHex + "0C006364",
                       "p:500"});
  // Both frames arrive in one send. 0E00 is 14 = 10 + 4 for "ab" and its two NULs, which are
  // dropped on delivery, and 0C00 is 12 = 10 + 2 for "cd". Each wait yields one frame.
  ASSERT_EQ(WaitDataOnLissener(idx_), 0);
  EXPECT_EQ(Message(), "ab");
  ASSERT_EQ(WaitDataOnLissener(idx_), 0);
  EXPECT_EQ(Message(), "cd");
}

TEST_F(ListenerTest, FramedLengthOutsideTheBufferIsRefused) {
  struct Case {
    const char* length_hex;
    int status;
  } cases[] = {{"0500", 10022}, {"0900", 10022}, {"911A", 10040}, {"FFFF", 10040}};
  // Lengths 5 and 9 are below the 10-byte header and give 10022. 0x1A91 = 6801 and 0xFFFF are
  // above the 6800-byte frame limit and give 10040, after which no data can be fetched.
  for (const auto& c : cases) {
    auto peer = Connect({std::string("s:") + kMarkerHex + c.length_hex + "41424344", "p:300"});
    EXPECT_EQ(WaitDataOnLissener(idx_), c.status) << c.length_hex;
    EXPECT_EQ(WSAGetLastError(), c.status);
    char buf[PORTHOL_BUFFER_SIZE];
    int len = -1;
    EXPECT_EQ(GetRecvDataServer(idx_, buf, &len), 0);
    // Stopping drops the connection so that the next case's peer can be accepted on the same
    // index.
    StopLissen(idx_);
  }
}

TEST_F(ListenerTest, ResultsWhenThePeerCloses) {
  auto peer = Connect({"s:6869", "c"});
  ASSERT_EQ(WaitDataOnLissener(idx_), 0);
  // After the peer's "c" step, the next wait reports 1 for the orderly close, and the predefined
  // read also reports 1 with a size of 0.
  EXPECT_EQ(WaitDataOnLissener(idx_), 1);
  char buf[16];
  int size = sizeof buf;
  EXPECT_EQ(WaitDataOnLissenerPredefined(idx_, buf, &size), 1);
  EXPECT_EQ(size, 0);
  int rc = 0;
  // The first sends after a close may still succeed until the peer's reset comes back, so the test
  // retries for up to about 400 ms before it expects 10054.
  for (int i = 0; i < 20 && rc == 0; ++i) {
    rc = SendDataFromLissener(idx_, "after close", 11);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(rc, 10054);
}

TEST_F(ListenerTest, ResetByThePeerIs10054) {
  // The "x" step closes with zero linger, which resets the connection instead of closing it in
  // order.
  auto peer = Connect({"p:100", "x"});
  EXPECT_EQ(WaitDataOnLissener(idx_), 10054);
  EXPECT_EQ(WSAGetLastError(), 10054);
}

TEST_F(ListenerTest, PredefinedReceiveIsOneRawRead) {
  auto peer = Connect({std::string("s:") + kMarkerHex + "0D00616263", "p:300"});
  char buf[64];
  std::fill(std::begin(buf), std::end(buf), 'Z');
  int size = sizeof buf;
  // The predefined receive does a single read with no frame handling, so the marker and length
  // come back along with the payload. The buffer was filled with 'Z', and the byte after the data
  // must still read 0.
  ASSERT_EQ(WaitDataOnLissenerPredefined(idx_, buf, &size), 0);
  EXPECT_EQ(Hex(std::string(buf, size)), std::string(kMarkerHex) + "0D00616263");
  EXPECT_EQ(buf[size], '\0');  // the rest of the buffer was cleared
  size = 0;
  // A buffer size of 0 is refused with 10022.
  EXPECT_EQ(WaitDataOnLissenerPredefined(idx_, buf, &size), 10022);
}

TEST_F(ListenerTest, PayloadOverTheLimitIsRefusedAndTheLargestOneArrivesWhole) {
  auto peer = Connect({std::string("s:") + kMarkerHex + "0B0041", "r:6800", "e"});
  const std::string big(6801, 'q');
  // While the connection is raw, the largest send is 6800 bytes. Once framed, the header takes 10
  // bytes, so 6790 is the largest payload and 6791 is refused. The frame then arrives as 2 × 6800
  // hex digits with length 901A, which is 0x1A90 = 6800.
  EXPECT_EQ(SendDataFromLissener(idx_, big.data(), 6801), 10040);
  EXPECT_EQ(WSAGetLastError(), 10040);
  ASSERT_EQ(WaitDataOnLissener(idx_), 0);  // now framed
  EXPECT_EQ(SendDataFromLissener(idx_, big.data(), 6791), 10040);
  ASSERT_EQ(SendDataFromLissener(idx_, big.data(), 6790), 0);
  peer->ReadLine();
  const std::string line = peer->ReadLine();
  EXPECT_EQ(line.size(), 4 + 2 * 6800u);
  EXPECT_EQ(line.substr(4, 20), std::string(kMarkerHex) + "901A");
  // A null buffer gives 10014, and a negative length gives 10022.
  EXPECT_EQ(SendDataFromLissener(idx_, nullptr, 5), 10014);
  EXPECT_EQ(SendDataFromLissener(idx_, "x", -1), 10022);
}

TEST_F(ListenerTest, PeerAddressIsDottedText) {
  auto peer = Connect({"p:300"});
  char text[16] = "junk";
  ASSERT_EQ(GetPeerAddress(idx_, text), 0);
  EXPECT_STREQ(text, "127.0.0.1");
  StopLissen(idx_);
  // After StopLissen there is no connected peer, so the address query fails with 10057.
  EXPECT_EQ(GetPeerAddress(idx_, text), 10057);
}

TEST_F(ListenerTest, ReceiveTimesOut) {
  // A second CreateLissener on the same index and port is accepted and sets a 300 ms timeout,
  // while the peer stays silent for 3 s.
  ASSERT_EQ(CreateLissener(port_, idx_, 300), 0);  // replaces the listening socket
  auto peer = Connect({"p:3000"});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitDataOnLissener(idx_), 10060);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
}

TEST_F(ListenerTest, PortInUseAndMissingSockets) {
  // A second entry on a port already taken gives 10048. StopLissen before any client, and Lissen
  // on an entry that never listened, give 10038. Waiting with no connection gives 10057, and an
  // index of -1 or a port above 65535 gives 10022.
  EXPECT_EQ(CreateLissener(port_, idx_ + 1, 0), 10048);
  EXPECT_EQ(WSAGetLastError(), 10048);
  EXPECT_EQ(StopLissen(idx_), 10038);        // no connection yet
  EXPECT_EQ(WaitDataOnLissener(idx_), 10057);
  EXPECT_EQ(Lissen(idx_ + 2), 10038);  // never listened
  EXPECT_EQ(CreateLissener(port_, -1, 0), 10022);
  EXPECT_EQ(CreateLissener(70000, idx_ + 3, 0), 10022);
  EXPECT_EQ(DestroyLissener(idx_), 0);
  EXPECT_EQ(Lissen(idx_), 10038);
}

TEST_F(ListenerTest, DestroyWakesAThreadWaitingForAClient) {
  int rc = 0;
  // Lissen blocks for a client in another thread. DestroyLissener must wake it, and the woken call
  // then returns 10004.
  std::thread waiter([&] { rc = Lissen(idx_); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  DestroyLissener(idx_);
  waiter.join();
  EXPECT_EQ(rc, 10004);
}

TEST_F(ListenerTest, SeveralClientThreadsServedThroughOneListeningIndex) {
  constexpr int kClients = 4;
  std::vector<std::thread> servers;
  for (int i = 0; i < kClients; ++i) {
    // Each thread uses LissenThread to accept one client through idx_'s listening socket into its
    // own entry idx_+1+i. Which client each thread gets is not fixed, so the checks only look at
    // the reply's prefix and at the client's own text inside it.
    servers.emplace_back([i, idx = idx_] {
      const int index = idx + 1 + i;
      if (LissenThread(index, idx) != 0) return;
      if (WaitDataOnLissener(index) != 0) return;
      char buf[PORTHOL_BUFFER_SIZE];
      int len = 0;
      GetRecvDataServer(index, buf, &len);
      const std::string reply = "srv" + std::to_string(index) + ":" + std::string(buf, len);
      SendDataFromLissener(index, reply.data(), static_cast<int>(reply.size()));
      // This wait returns once the client disconnects, so the entry is stopped only after the
      // client has read its reply.
      WaitDataOnLissener(index);  // until the client goes
      StopLissen(index);
    });
  }
  std::vector<std::unique_ptr<Process>> clients;
  for (int i = 0; i < kClients; ++i)
    clients.push_back(std::make_unique<Process>(
        PeerArgs({"lib-client", std::to_string(port_), "client" + std::to_string(i), "framed"})));
  std::vector<std::string> replies;
  for (auto& c : clients) replies.push_back(c->ReadLine());
  for (auto& t : servers) t.join();
  for (int i = 0; i < kClients; ++i) {
    SCOPED_TRACE(replies[i]);
    // "reply 0" means that WaitDataOnClient returned 0 in the peer.
    EXPECT_EQ(replies[i].rfind("reply 0 srv", 0), 0u);
    EXPECT_NE(replies[i].find(":client" + std::to_string(i)), std::string::npos);
  }
}

}  // namespace
