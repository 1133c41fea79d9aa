// The second process of the network tests.
//
//   net_test_peer raw-connect PORT STEP...   plain socket client running the steps
//   net_test_peer raw-listen PORT STEP...    plain socket server (prints "ready")
//   net_test_peer lib-echo PORT              library listener echoing each message
//   net_test_peer lib-client PORT TEXT [framed]   library client: send, print reply
//
// Steps: s:HEX send bytes; p:MS pause; r:N read exactly N bytes and print
// "got HEX"; e read to the end and print "eof"; c close; x close with a reset.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "net/porthol.h"

namespace {

// Flushes after each line because stdout is a pipe: output would otherwise stay buffered while the
// test waits for it with a timeout.
void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string Hex(const char* p, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02X", static_cast<unsigned char>(p[i]));
    s += b;
  }
  return s;
}

// Reads two hex digits per byte; a trailing odd digit is ignored.
std::string Unhex(const std::string& h) {
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2)
    out += static_cast<char>(std::strtol(h.substr(i, 2).c_str(), nullptr, 16));
  return out;
}

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Steps run in order on one socket, starting at argv[first]. After "c" or "x", fd is -1, so any
// later step fails on it and the final close is skipped.
int RunSteps(int fd, int argc, char** argv, int first) {
  for (int i = first; i < argc; ++i) {
    const std::string step = argv[i];
    const std::string arg = step.size() > 2 ? step.substr(2) : "";
    if (step[0] == 's') {
      const std::string bytes = Unhex(arg);
      // MSG_NOSIGNAL keeps a send to a closed peer from raising SIGPIPE. A short or failed send
      // ends the peer with exit code 3.
      if (send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
        return 3;
    } else if (step[0] == 'p') {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(arg.c_str())));
    } else if (step[0] == 'r') {
      std::string buf(static_cast<size_t>(std::atoi(arg.c_str())), '\0');
      size_t got = 0;
      // Reads until N bytes have arrived or the connection ends. Whatever arrived is printed, so a
      // short line shows a frame that was cut off.
      while (got < buf.size()) {
        const ssize_t r = recv(fd, buf.data() + got, buf.size() - got, 0);
        if (r <= 0) break;
        got += static_cast<size_t>(r);
      }
      Say("got " + Hex(buf.data(), got));
    } else if (step[0] == 'e') {
      char b[256];
      // Drains the socket until end of stream or an error, then prints "eof".
      while (recv(fd, b, sizeof b, 0) > 0) {
      }
      Say("eof");
    } else if (step[0] == 'c') {
      close(fd);
      fd = -1;
    } else if (step[0] == 'x') {
      // Linger enabled with zero time makes close discard unsent data and reset the connection.
      linger l{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
      close(fd);
      fd = -1;
    }
  }
  if (fd >= 0) close(fd);
  return 0;
}

int RawConnect(int port, int argc, char** argv) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = Loopback(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 2;
  Say("connected");
  // Steps start at argv[3], after the program name, the mode and the port.
  return RunSteps(fd, argc, argv, 3);
}

int RawListen(int port, int argc, char** argv) {
  const int lfd = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  // SO_REUSEADDR lets the port be bound again while an earlier connection on it is still in
  // TIME_WAIT.
  setsockopt(lfd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = Loopback(port);
  if (bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(lfd, 5) != 0) return 2;
  // "ready" is printed only after listen succeeds, so a test waiting for it can connect at once.
  Say("ready");
  const int fd = accept(lfd, nullptr, nullptr);
  // Only one connection is accepted, and the listening socket is closed right after it.
  close(lfd);
  if (fd < 0) return 2;
  return RunSteps(fd, argc, argv, 3);
}

int LibEcho(int port) {
  // Uses listener index 3 with a 5000 ms timeout. The echo loop ends on the first nonzero wait
  // result, which is printed as "closed N".
  if (int rc = CreateLissener(port, 3, 5000); rc != 0) {
    Say("create " + std::to_string(rc));
    return 2;
  }
  Say("ready");
  if (int rc = Lissen(3); rc != 0) return 2;
  char buf[PORTHOL_BUFFER_SIZE];
  int rc;
  while ((rc = WaitDataOnLissener(3)) == 0) {
    int len = 0;
    GetRecvDataServer(3, buf, &len);
    if (SendDataFromLissener(3, buf, len) != 0) break;
  }
  Say("closed " + std::to_string(rc));
  DestroyLissener(3);
  return 0;
}

int LibClient(int port, const char* text, bool framed) {
  // Uses client index 2 with a 5000 ms timeout, and failures are printed with their code.
  if (int rc = ConnectToServer("127.0.0.1", port, 2, 5000); rc != 0) {
    Say("connect " + std::to_string(rc));
    return 2;
  }
  // Option 1 on the channel makes the client's messages framed; 0 leaves them raw.
  SetChannelOption(2, framed ? 1 : 0);
  if (int rc = SendDataFromClient(2, text, static_cast<int>(std::strlen(text))); rc != 0) {
    Say("send " + std::to_string(rc));
    return 2;
  }
  const int rc = WaitDataOnClient(2);
  // One byte larger than the library buffer, and zero-filled.
  char buf[PORTHOL_BUFFER_SIZE + 1] = {};
  int len = 0;
  GetRecvDataClient(2, buf, &len);
  // The reply line holds the wait result and the received text, which the listener tests check.
  Say("reply " + std::to_string(rc) + " " + std::string(buf, static_cast<size_t>(len)));
  Disconnect(2);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 64 covers too few arguments or an unknown mode.
  if (argc < 3) return 64;
  const std::string mode = argv[1];
  const int port = std::atoi(argv[2]);
  if (mode == "raw-connect") return RawConnect(port, argc, argv);
  if (mode == "raw-listen") return RawListen(port, argc, argv);
  if (mode == "lib-echo") return LibEcho(port);
  if (mode == "lib-client" && argc >= 4)
    return LibClient(port, argv[3], argc >= 5 && std::string(argv[4]) == "framed");
  return 64;
}
