// Base64 and zlib helpers through the exports.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "net/porthol.h"

namespace {

// Views the string's bytes as the unsigned buffer that the exports take.
const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

std::string Encode(const std::string& in) {
  // Twice the input plus 8 is more than the 4 characters per 3 bytes plus the NUL that encoding
  // needs; the # fill shows whether the NUL was written.
  std::string out(in.size() * 2 + 8, '#');
  int size = static_cast<int>(out.size());
  EXPECT_EQ(base_encode(out.data(), &size, Bytes(in), static_cast<int>(in.size())), 0);
  // The export writes a NUL after the text, and size does not count it.
  EXPECT_EQ(out[size], '\0');
  return out.substr(0, size);
}

// Inputs of 1, 2 and 0 bytes modulo 3 cover two, one and no padding characters.
TEST(Base64Encode, KnownTexts) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"f", "Zg=="},          {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},   {"fooba", "Zm9vYmE="},  {"foobar", "Zm9vYmFy"},
      {"\xFF\xFE\xFD", "//79"}, {std::string("\0\0\0\0\0\0\0\0", 8), "AAAAAAAAAAA="},
      {"Any carnal pleasure.", "QW55IGNhcm5hbCBwbGVhc3VyZS4="},
  };
  for (const auto& c : cases) EXPECT_EQ(Encode(c.in), c.out) << c.in;
}

TEST(Base64Encode, SizeRules) {
  char out[16] = "untouched";
  int size = 4;  // exactly the text length: no room for the NUL
  // The room is too small, so 16 comes back, size reports the 5 needed (4 characters plus NUL),
  // and out is left untouched.
  EXPECT_EQ(base_encode(out, &size, Bytes("abc"), 3), 16);
  EXPECT_EQ(size, 5);
  EXPECT_STREQ(out, "untouched");
  size = 5;
  EXPECT_EQ(base_encode(out, &size, Bytes("abc"), 3), 0);
  EXPECT_EQ(size, 4);
  EXPECT_STREQ(out, "YWJj");
  size = 3;  // an empty input changes nothing
  EXPECT_EQ(base_encode(out, &size, Bytes(""), 0), 0);
  EXPECT_EQ(size, 3);
  EXPECT_STREQ(out, "YWJj");
  // A null size pointer gives 10014.
  EXPECT_EQ(base_encode(out, nullptr, Bytes("abc"), 3), 10014);
}

// size is the room before the call; afterwards it is the bytes written on success, the room
// required on 16, and unchanged on 18.
struct DecodeCase {
  std::string in;
  int size;  // the room given
  int status;
  int out_size;  // size after the call
  std::string out;
};

// Required room counts the padding: 4 characters give 3 bytes, so Zg== with room 2 asks for 3 yet
// writes only 1. An unpadded Zm9 carries 18 bits, which make 2 bytes; Z alone, 6 bits, makes none.
TEST(Base64Decode, TableOfCases) {
  const DecodeCase cases[] = {
      {"Zm9vYmFy", 6, 0, 6, "foobar"},
      {"Zg==", 3, 0, 1, "f"},              // one byte although 3 were asked for
      {"Zg==", 2, 16, 3, ""},               // required size counts the padding
      {"Zm8=", 3, 0, 2, "fo"},
      {"Zm9v\r\nYmFy", 6, 0, 6, "foobar"},  // CR LF skipped
      {"Zm9v\nYmFy\n", 6, 0, 6, "foobar"},  // lone LF skipped
      {"Zm9v\rYmFy", 6, 18, 6, ""},         // lone CR
      {"Zm9v YmFy", 6, 18, 6, ""},          // space
      {"Zm9v\tYmFy", 6, 18, 6, ""},         // tab
      {"Zg===", 9, 18, 9, ""},              // third "="
      {"Zg==Zg==", 9, 18, 9, ""},           // data after padding
      {"Zm9v\xC3\xA9", 9, 18, 9, ""},       // at or above 0x80
      {std::string("Zm\0v", 4), 9, 18, 9, ""},
      {"Zm-v", 9, 18, 9, ""},               // URL-safe alphabet is not this one
      {"Zm9", 3, 0, 2, "fo"},               // unpadded last group
      {"Z", 1, 0, 0, ""},                   // six bits make no byte
      {"Zm9vYmFy", 5, 16, 6, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    std::vector<unsigned char> out(16, 0);
    int size = c.size;
    EXPECT_EQ(base_decode(out.data(), &size, c.in.data(), static_cast<int>(c.in.size())),
              c.status);
    EXPECT_EQ(size, c.out_size);
    if (c.status == 0) {
      EXPECT_EQ(std::string(out.begin(), out.begin() + size), c.out);
    }
  }
  int size = 7;
  // Empty or negative-length input returns 0 and leaves size as it was, even with a null output.
  EXPECT_EQ(base_decode(nullptr, &size, "", 0), 0);
  EXPECT_EQ(base_decode(nullptr, &size, "abc", -4), 0);
  EXPECT_EQ(size, 7);
  // Those calls succeeded without resetting the last error, so it still holds 16 from the final
  // table case.
  EXPECT_EQ(WSAGetLastError(), 16);  // the last failure above
}

TEST(Base64, LineBrokenTextDecodesToTheSameBytes) {
  std::string data;
  for (int i = 0; i < 3000; ++i) data += static_cast<char>((i * 131) ^ (i >> 3));
  const std::string text = Encode(data);
  std::string broken;
  // Breaks the text into lines of 76 characters, each ended by CR LF.
  for (size_t i = 0; i < text.size(); i += 76) broken += text.substr(i, 76) + "\r\n";
  for (const std::string& in : {text, broken}) {
    std::vector<unsigned char> out(data.size() + 8);
    int size = static_cast<int>(out.size());
    ASSERT_EQ(base_decode(out.data(), &size, in.data(), static_cast<int>(in.size())), 0);
    EXPECT_EQ(std::string(out.begin(), out.begin() + size), data);
  }
  std::string spaced = broken;
  // A single space inside the text makes the whole decode fail with 18.
  spaced[500] = ' ';
  std::vector<unsigned char> out(data.size() + 8);
  int size = static_cast<int>(out.size());
  EXPECT_EQ(base_decode(out.data(), &size, spaced.data(), static_cast<int>(spaced.size())), 18);
}

TEST(Base64, RoundTripOfEveryLength) {
  std::string data = "x";  // an empty input changes nothing: tested above
  for (int n = 0; n < 200; ++n) {
    const std::string text = Encode(data);
    // Each started group of 3 bytes becomes 4 characters: 5 bytes give 4 * ((5 + 2) / 3) = 8.
    EXPECT_EQ(text.size(), 4 * ((data.size() + 2) / 3));
    std::vector<unsigned char> out(data.size() + 4);
    int size = static_cast<int>(out.size());
    ASSERT_EQ(base_decode(out.data(), &size, text.data(), static_cast<int>(text.size())), 0);
    ASSERT_EQ(std::string(out.begin(), out.begin() + size), data);
    // One byte is added per round, so inputs of 1 to 200 bytes are covered.
    data += static_cast<char>(n * 37 + 11);
  }
}

std::string Sample(size_t n) {
  std::string s;
  while (s.size() < n) s += "Potvrda o isporuci br. " + std::to_string(s.size() * 7) + ";\n";
  return s.substr(0, n);
}

std::string Compress(const std::string& in) {
  std::string out(in.size() + 64, '\0');
  // cap carries the room in and the compressed length out.
  int cap = static_cast<int>(out.size());
  EXPECT_EQ(DoCompress(Bytes(in), reinterpret_cast<unsigned char*>(out.data()),
                       static_cast<int>(in.size()), &cap),
            0);
  out.resize(cap);
  return out;
}

// A gzip stream made with zlib itself.
std::string Gzip(const std::string& in) {
  z_stream s{};
  // Window bits of 15 + 16 make deflate write a gzip header and trailer in place of zlib's.
  deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(in.size() + 64, '\0');
  s.next_in = const_cast<Bytef*>(Bytes(in));
  s.avail_in = static_cast<uInt>(in.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// format 1 accepts gzip as well as zlib; 0 and 7 accept only zlib here.
struct InflateCase {
  std::string name;
  std::string stream;
  int format;
  int capacity;
  int status;
};

TEST(Zlib, DecompressTableOfCases) {
  const std::string text = Sample(10000);
  const std::string z = Compress(text);
  const std::string gz = Gzip(text);
  std::string damaged = z;
  // XOR with 0x55 flips four bits of a middle byte.
  damaged[z.size() / 2] ^= 0x55;
  // 9999 is one byte short of the 10000-byte text, so the output fills before the stream ends and
  // -5 comes back. A stream cut short with enough room gives -3 instead.
  const InflateCase cases[] = {
      {"zlib, format 0", z, 0, 10000, 0},
      {"zlib, format 1", z, 1, 10000, 0},
      {"gzip, format 1", gz, 1, 10000, 0},
      {"gzip, format 0", gz, 0, 10000, -3},
      {"gzip, format 7", gz, 7, 10000, -3},
      {"truncated", z.substr(0, z.size() / 2), 0, 10000, -3},
      {"truncated gzip", gz.substr(0, gz.size() - 4), 1, 10000, -3},
      {"no trailer", z.substr(0, z.size() - 2), 0, 10000, -3},
      {"damaged", damaged, 0, 10000, -3},
      {"output too small", z, 0, 9999, -5},
      {"empty input", "", 0, 10000, -3},
      {"junk", "not a stream at all", 1, 10000, -3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out(static_cast<size_t>(c.capacity), '\0');
    int cap = c.capacity;
    EXPECT_EQ(DoDecompress(Bytes(c.stream), reinterpret_cast<unsigned char*>(out.data()),
                           static_cast<int>(c.stream.size()), &cap, c.format),
              c.status);
    if (c.status == 0) {
      EXPECT_EQ(cap, 10000);
      EXPECT_EQ(out, text);
    } else {
      EXPECT_EQ(cap, c.capacity);  // untouched on failure
    }
  }
}

TEST(Zlib, CompressResults) {
  const std::string text = Sample(5000);
  const std::string z = Compress(text);
  // The repetitive sample must shrink to under a third of its size.
  EXPECT_LT(z.size(), text.size() / 3);
  EXPECT_EQ(static_cast<unsigned char>(z[0]), 0x78);  // zlib header
  // Same bytes as zlib's own one-call compression at the default level.
  std::string ref(compressBound(text.size()), '\0');
  uLongf ref_len = ref.size();
  compress2(reinterpret_cast<Bytef*>(ref.data()), &ref_len, Bytes(text), text.size(),
            Z_DEFAULT_COMPRESSION);
  EXPECT_EQ(z, ref.substr(0, ref_len));

  std::string small(10, '\0');
  int cap = 10;
  // 10 bytes cannot hold the stream, so -5 comes back and cap keeps 10.
  EXPECT_EQ(DoCompress(Bytes(text), reinterpret_cast<unsigned char*>(small.data()), 5000, &cap),
            -5);
  EXPECT_EQ(cap, 10);
  // A null output, or a negative input length below, gives -2.
  EXPECT_EQ(DoCompress(Bytes(text), nullptr, 5000, &cap), -2);
  EXPECT_EQ(DoCompress(Bytes(text), reinterpret_cast<unsigned char*>(small.data()), -1, &cap), -2);
  // An empty input still makes a complete stream.
  std::string out(32, '\0');
  cap = 32;
  // cap comes back as the stream's length, which the decompress call below takes as its input
  // length.
  ASSERT_EQ(DoCompress(Bytes(""), reinterpret_cast<unsigned char*>(out.data()), 0, &cap), 0);
  std::string back(4, 'x');
  int back_cap = 4;
  ASSERT_EQ(DoDecompress(Bytes(out), reinterpret_cast<unsigned char*>(back.data()), cap, &back_cap, 0),
            0);
  // An empty stream decompresses to 0 bytes, written back into back_cap.
  EXPECT_EQ(back_cap, 0);
}

}  // namespace
