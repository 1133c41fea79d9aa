// porthol: tries the network library by hand.
//
//   porthol listen PORT [--framed]       serve clients one after another, echoing
//                                        each message; --framed waits for whole
//                                        size-prefixed messages (and answers so)
//   porthol send HOST PORT TEXT [--framed]   send TEXT, print the reply
//   porthol b64 enc|dec                  Base64 of standard input
//   porthol z|unz [--gzip]               zlib compression of standard input;
//                                        unz --gzip also takes gzip streams
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/porthol.h"

namespace {

// Exit status 2 marks a usage error, which is what the tool tests expect for bad command lines.
int Usage() {
  std::fprintf(stderr,
               "usage: porthol listen PORT [--framed]\n"
               "       porthol send HOST PORT TEXT [--framed]\n"
               "       porthol b64 enc|dec\n"
               "       porthol z|unz [--gzip]\n");
  return 2;
}

// Prints the library's text for the code and returns 1, so every library failure ends the program
// with status 1.
int Fail(const char* what, int code) {
  char text[512];
  GetLastErrorMessage(code, text);
  std::fprintf(stderr, "porthol: %s: %d %s\n", what, code, text);
  return 1;
}

// Reads descriptor 0 in raw chunks until end of file or an error, so binary input passes through
// unchanged.
std::string ReadStdin() {
  std::string data;
  char buf[65536];
  ssize_t n;
  while ((n = read(0, buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(n));
  return data;
}

// Flushing after every write lets a reader on a pipe see output at once.
void WriteStdout(const void* data, size_t n) {
  std::fwrite(data, 1, n, stdout);
  std::fflush(stdout);
}

// Serves one client at a time on connection index 1 of listening index 0.
int Listen(int port, bool framed) {
  if (int rc = CreateLissener(port, 0, 0); rc != 0) return Fail("listen", rc);
  std::printf("listening on port %d (%s)\n", port, framed ? "framed" : "raw");
  std::fflush(stdout);
  // Endless serving loop; only a failed accept returns from Listen.
  for (;;) {
    if (int rc = LissenThread(1, 0); rc != 0) return Fail("accept", rc);
    char peer[16] = "?";
    GetPeerAddress(1, peer);
    std::printf("client %s connected\n", peer);
    char buf[PORTHOL_BUFFER_SIZE];
    for (;;) {
      // Reset on every round because the raw wait reads len as the buffer capacity and overwrites
      // it with the received length.
      int len = sizeof buf;
      int rc = framed ? WaitDataOnLissener(1) : WaitDataOnLissenerPredefined(1, buf, &len);
      // A result of 1 means the peer closed the connection, and this client's loop ends quietly.
      // In framed mode the wait only reports a complete message, and GetRecvDataServer then copies
      // it into buf.
      if (rc == 1) break;
      if (rc != 0) {
        Fail("receive", rc);
        break;
      }
      if (framed) GetRecvDataServer(1, buf, &len);
      std::printf("%d bytes: %.*s\n", len, len, buf);
      std::fflush(stdout);
      if ((rc = SendDataFromLissener(1, buf, len)) != 0) {
        Fail("send", rc);
        break;
      }
    }
    std::printf("client %s gone\n", peer);
    // Frees connection index 1 so the next LissenThread can accept into it.
    StopLissen(1);
  }
}

int Send(const char* host, int port, const std::string& text, bool framed) {
  if (int rc = ConnectToServer(host, port, 0, 10000); rc != 0) return Fail("connect", rc);
  // Option 1 selects size-prefixed messages for client 0, to match a listener started with
  // --framed.
  SetChannelOption(0, framed ? 1 : 0);
  if (int rc = SendDataFromClient(0, text.data(), static_cast<int>(text.size())); rc != 0)
    return Fail("send", rc);
  const int rc = WaitDataOnClient(0);
  // The peer closing before a reply is reported but still exits with 0.
  if (rc == 1) {
    std::printf("(connection closed without a reply)\n");
  } else if (rc != 0) {
    return Fail("receive", rc);
  } else {
    char buf[PORTHOL_BUFFER_SIZE];
    int len = 0;
    GetRecvDataClient(0, buf, &len);
    std::printf("%.*s\n", len, buf);
  }
  Disconnect(0);
  return 0;
}

int Base64(bool encode) {
  const std::string in = ReadStdin();
  int size = 0;
  std::vector<char> out(1);
  const auto* bytes = reinterpret_cast<const unsigned char*>(in.data());
  // Two passes. The first call gets a 1-byte buffer, and code 16 is taken to mean too small, with
  // size set to the length needed. The buffer is then resized and the call repeated; any other
  // nonzero code is a failure.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int rc = encode
        ? base_encode(out.data(), &size, bytes, static_cast<int>(in.size()))
        : base_decode(reinterpret_cast<unsigned char*>(out.data()), &size, in.data(),
                      static_cast<int>(in.size()));
    if (rc == 0) break;
    if (rc != 16) return Fail(encode ? "encode" : "decode", rc);
    out.resize(static_cast<size_t>(size));  // the size it asked for
  }
  // For empty input nothing is written except the encoder's newline, whatever size the calls
  // reported.
  if (in.empty()) size = 0;
  WriteStdout(out.data(), static_cast<size_t>(size));
  if (encode) WriteStdout("\n", 1);
  return 0;
}

int Zlib(bool compress, bool gzip) {
  const std::string in = ReadStdin();
  const auto* bytes = reinterpret_cast<const unsigned char*>(in.data());
  // The starting capacity is the input plus 0.1% plus 64 bytes; for example, 10,000 input bytes
  // give 10,074.
  std::vector<unsigned char> out(in.size() + in.size() / 1000 + 64);
  for (;;) {
    int cap = static_cast<int>(out.size());
    const int rc = compress
        ? DoCompress(bytes, out.data(), static_cast<int>(in.size()), &cap)
        : DoDecompress(bytes, out.data(), static_cast<int>(in.size()), &cap, gzip ? 1 : 0);
    if (rc == 0) {
      WriteStdout(out.data(), static_cast<size_t>(cap));
      return 0;
    }
    // Code -5 is treated as a short buffer, and the buffer quadruples (10,074 → 40,296 → …). Once
    // the capacity has passed 1 << 30 bytes, the same code is reported as a failure instead.
    if (rc != -5 || out.size() > (1u << 30)) return Fail(compress ? "compress" : "decompress", rc);
    out.resize(out.size() * 4);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string cmd = argv[1];
  // --framed or --gzip counts only as the last argument and is left out of args. For example,
  // "porthol send h 80 hi --framed" has argc 6 and args 5.
  const bool flag = argc > 2 && (std::strcmp(argv[argc - 1], "--framed") == 0 ||
                                 std::strcmp(argv[argc - 1], "--gzip") == 0);
  const int args = argc - (flag ? 1 : 0);
  if (cmd == "listen" && args == 3) return Listen(std::atoi(argv[2]), flag);
  if (cmd == "send" && args == 5) return Send(argv[2], std::atoi(argv[3]), argv[4], flag);
  // Base64 takes no flag, so a trailing flag falls through to Usage.
  if (cmd == "b64" && args == 3 && !flag) {
    if (std::strcmp(argv[2], "enc") == 0) return Base64(true);
    if (std::strcmp(argv[2], "dec") == 0) return Base64(false);
  }
  // A flag on z is refused with status 2 before any input is read.
  if (cmd == "z" && args == 2) {
    if (flag) {
      std::fprintf(stderr, "porthol: z makes zlib streams only; --gzip applies to unz\n");
      return 2;
    }
    return Zlib(true, false);
  }
  if (cmd == "unz" && args == 2) return Zlib(false, flag);
  return Usage();
}
