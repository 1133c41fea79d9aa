// The receive path against scripted reads: how TCP may cut and join messages.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "net/src/codes.h"
#include "net/src/framing.h"

namespace vel::net {
namespace {

// Builds the wire form of one framed message: the header that WriteHeader fills, then the payload.
std::string Frame(const std::string& payload) {
  char header[kHeaderSize];
  WriteHeader(header, static_cast<int>(payload.size()));
  return std::string(header, kHeaderSize) + payload;
}

// Hands out the scripted pieces one read at a time (a piece longer than the
// read's room is split); then 0 (closed) or the scripted failure.
class Script : public ByteSource {
 public:
  std::deque<std::string> pieces;
  // A negative value stands for a failure code, as -kWsaEtimedout does below.
  long end = 0;  // what a read returns once the pieces are gone
  int reads = 0;
  long Read(char* dst, std::size_t max) override {
    ++reads;
    if (pieces.empty()) return end;
    std::string& p = pieces.front();
    // Cuts a piece to the read's room and keeps the rest for the next read.
    const std::size_t n = std::min(max, p.size());
    p.copy(dst, n);
    p.erase(0, n);
    if (p.empty()) pieces.pop_front();
    return static_cast<long>(n);
  }
};

// The buffer's data holds the message and received holds its length.
std::string Received(const MessageBuffer& mb) { return std::string(mb.data, mb.received); }

TEST(Framing, HeaderOfAbcIsThirteenBytesOnTheWire) {
  // The 8 marker bytes, then the length 13 low byte first (10 header bytes plus 3 payload bytes),
  // then the payload.
  EXPECT_EQ(Frame("abc"), std::string("\x3C\x2D\x73\x69\x7A\x65\x2D\x3E\x0D\x00\x61\x62\x63", 13));
}

TEST(Framing, MessageCutAtEveryPositionIsReassembled) {
  const std::string wire = Frame("payload-0123456789");
  // Splits at every inner position, including inside the 10-byte header and right at its end.
  for (std::size_t cut = 1; cut < wire.size(); ++cut) {
    SCOPED_TRACE(cut);
    MessageBuffer mb;
    Script s;
    s.pieces = {wire.substr(0, cut), wire.substr(cut)};
    bool framed = false;
    ASSERT_EQ(ReceiveMessage(mb, s, &framed), kOk);
    EXPECT_TRUE(framed);
    EXPECT_EQ(Received(mb), "payload-0123456789");
  }
}

TEST(Framing, MessageInOneByteReadsIsReassembled) {
  const std::string wire = Frame("slow");
  MessageBuffer mb;
  Script s;
  for (char c : wire) s.pieces.emplace_back(1, c);
  bool framed = false;
  ASSERT_EQ(ReceiveMessage(mb, s, &framed), kOk);
  EXPECT_EQ(Received(mb), "slow");
}

TEST(Framing, TwoMessagesInOneReadAreBothDelivered) {
  MessageBuffer mb;
  Script s;
  // Two frames and raw bytes arrive in one read. Each call returns one message, and the bytes left
  // over stay in mb for the next call.
  s.pieces = {Frame("first") + Frame("second") + "raw"};
  bool framed = false;
  ASSERT_EQ(ReceiveMessage(mb, s, &framed), kOk);
  EXPECT_EQ(Received(mb), "first");
  ASSERT_EQ(ReceiveMessage(mb, s, &framed), kOk);
  EXPECT_EQ(Received(mb), "second");
  EXPECT_TRUE(framed);
  ASSERT_EQ(ReceiveMessage(mb, s, &framed), kOk);
  // The trailing raw bytes come back as a raw message, and framed turns false.
  EXPECT_EQ(Received(mb), "raw");
  EXPECT_FALSE(framed);
  // With nothing left, the source returns 0 and the call reports that the peer closed.
  EXPECT_EQ(ReceiveMessage(mb, s, &framed), kPeerClosed);
}

TEST(Framing, RawMessageIsWhatOneReadReturned) {
  MessageBuffer mb;
  Script s;
  s.pieces = {"hello", "world"};
  bool framed = true;
  ASSERT_EQ(ReceiveMessage(mb, s, &framed), kOk);
  EXPECT_FALSE(framed);
  EXPECT_EQ(Received(mb), "hello");
  // A raw message takes a single read; world stays with the source.
  EXPECT_EQ(s.reads, 1);
}

// Only trailing NULs are cut. A message left empty counts as the peer closing, and a NUL inside
// the data is kept.
TEST(Framing, TrailingNulBytesAreNotPartOfTheMessage) {
  struct Case {
    std::string wire;
    int status;
    int length;
  } cases[] = {
      {Frame(std::string("ab\0\0", 4)), kOk, 2},
      {std::string("ab\0\0", 4), kOk, 2},
      {Frame(std::string("\0\0", 2)), kPeerClosed, 0},  // only NULs: reads as empty
      {Frame(""), kPeerClosed, 0},
      {std::string("a\0b", 3), kOk, 3},
  };
  for (const auto& c : cases) {
    MessageBuffer mb;
    Script s;
    s.pieces = {c.wire};
    bool framed;
    EXPECT_EQ(ReceiveMessage(mb, s, &framed), c.status) << c.wire.size();
    EXPECT_EQ(mb.received, c.length);
  }
}

TEST(Framing, BadLengthsAreRefused) {
  std::string low = Frame("x");
  // The length counts the header, so 9 is below the 10-byte header itself.
  low[8] = 9;  // below the header's own size
  std::string high = Frame("x");
  // A total of 6801 is above the largest framed total of 6800.
  high[8] = static_cast<char>(6801 & 0xFF);
  high[9] = static_cast<char>(6801 >> 8);
  std::string max = Frame("x");
  max[8] = static_cast<char>(0xFF);
  max[9] = static_cast<char>(0xFF);
  struct Case {
    std::string wire;
    int status;
  } cases[] = {{low, kWsaEinval}, {high, kWsaEmsgsize}, {max, kWsaEmsgsize}};
  for (const auto& c : cases) {
    MessageBuffer mb;
    Script s;
    s.pieces = {c.wire + Frame("next")};
    bool framed;
    // The bad length is refused, and nothing counts as received.
    EXPECT_EQ(ReceiveMessage(mb, s, &framed), c.status);
    EXPECT_EQ(mb.received, 0);
  }
}

TEST(Framing, PeerClosingInTheMiddleOfAMessageIsClosed) {
  MessageBuffer mb;
  Script s;
  // 12 of the 16 bytes (the header and two payload bytes) arrive, and then the source returns 0.
  s.pieces = {Frame("abcdef").substr(0, 12)};
  bool framed;
  EXPECT_EQ(ReceiveMessage(mb, s, &framed), kPeerClosed);
}

TEST(Framing, TimeOutInTheMiddleKeepsWhatCameForTheNextCall) {
  MessageBuffer mb;
  Script s;
  const std::string wire = Frame("resumed");
  s.pieces = {wire.substr(0, 12)};
  // Once the 12 bytes are used up, the next read fails with the timeout.
  s.end = -kWsaEtimedout;
  bool framed;
  EXPECT_EQ(ReceiveMessage(mb, s, &framed), kWsaEtimedout);
  // The next call continues from the 12 bytes kept in mb.
  s.pieces = {wire.substr(12)};
  ASSERT_EQ(ReceiveMessage(mb, s, &framed), kOk);
  EXPECT_EQ(Received(mb), "resumed");
}

TEST(Framing, StartOfMarkerFollowedByCloseIsARawMessage) {
  MessageBuffer mb;
  Script s;
  // Four bytes and then a close are too short for a header, so they are delivered as a raw
  // message.
  s.pieces = {"<-si"};
  bool framed;
  ASSERT_EQ(ReceiveMessage(mb, s, &framed), kOk);
  EXPECT_FALSE(framed);
  EXPECT_EQ(Received(mb), "<-si");
}

TEST(Framing, RawReadServesCarriedBytesFirst) {
  MessageBuffer mb;
  Script s;
  // The framed receive takes the whole piece. The bytes after the frame stay in mb, and ReceiveRaw
  // hands them out before it reads the source again.
  s.pieces = {Frame("one") + "tail-bytes"};
  bool framed;
  ASSERT_EQ(ReceiveMessage(mb, s, &framed), kOk);
  char out[4];
  int size = 4;
  ASSERT_EQ(ReceiveRaw(mb, s, out, &size), kOk);
  EXPECT_EQ(std::string(out, size), "tail");
  size = 4;
  ASSERT_EQ(ReceiveRaw(mb, s, out, &size), kOk);
  EXPECT_EQ(std::string(out, size), "-byt");
  // A room of 0 is refused.
  size = 0;
  EXPECT_EQ(ReceiveRaw(mb, s, out, &size), kWsaEinval);
}

TEST(Framing, PayloadLimits) {
  const std::string big(kBufferSize + 1, 'x');
  // Raw payloads may hold up to 6800 bytes and framed ones 6790, since the 10-byte header takes
  // the rest; an empty framed payload passes and -1 is refused.
  struct Case {
    int length;
    bool framed;
    int status;
  } cases[] = {{6800, false, kOk},  {6801, false, kWsaEmsgsize}, {6790, true, kOk},
               {6791, true, kWsaEmsgsize}, {-1, false, kWsaEinval}, {0, true, kOk}};
  for (const auto& c : cases)
    EXPECT_EQ(CheckPayload(big.data(), c.length, c.framed), c.status) << c.length;
  // A null payload pointer gives kWsaEfault even with a valid length.
  EXPECT_EQ(CheckPayload(nullptr, 3, false), kWsaEfault);
}

}  // namespace
}  // namespace vel::net
