// links: VelPortholNet
// Framed request/response round trips on loopback with 100-byte payloads:
// through the library (client and listener exports) against a plain socket
// echo that frames and sends the same way (one send per message, no delay).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "net/porthol.h"

namespace {

constexpr int kPayload = 100;
constexpr int kWire = kPayload + 10;

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// A library listener echoing framed messages on a thread, and a library
// client connected to it (client index 0, listener index 0).
class LibraryPair {
 public:
  LibraryPair() {
    std::memset(payload_, 'p', kPayload);
    const int port = FreePort();
    if (CreateLissener(port, 0, 0) != 0) return;
    server_ = std::thread([] {
      if (Lissen(0) != 0) return;
      char buf[PORTHOL_BUFFER_SIZE];
      while (WaitDataOnLissener(0) == 0) {
        int len = 0;
        GetRecvDataServer(0, buf, &len);
        if (SendDataFromLissener(0, buf, len) != 0) break;
      }
    });
    ok_ = ConnectToServer("127.0.0.1", port, 0, 5000) == 0;
    SetChannelOption(0, 1);
  }
  ~LibraryPair() {
    Disconnect(0);
    if (server_.joinable()) server_.join();
    DestroyLissener(0);
  }
  bool ok() const { return ok_; }
  bool RoundTrip() {
    SendDataFromClient(0, payload_, kPayload);
    WaitDataOnClient(0);
    int len = 0;
    GetRecvDataClient(0, reply_, &len);
    return len == kPayload;
  }

 private:
  std::thread server_;
  bool ok_ = false;
  char payload_[kPayload];
  char reply_[PORTHOL_BUFFER_SIZE];
};

bool ReadExactly(int fd, char* buf, int n) {
  int got = 0;
  while (got < n) {
    const ssize_t r = recv(fd, buf + got, static_cast<size_t>(n - got), 0);
    if (r <= 0) return false;
    got += static_cast<int>(r);
  }
  return true;
}

void NoDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// The same exchange in plain C sockets: one send of header and payload, reads
// until the whole message is there.
class PlainPair {
 public:
  PlainPair() {
    lfd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(lfd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(lfd_, 5);
    socklen_t alen = sizeof a;
    getsockname(lfd_, reinterpret_cast<sockaddr*>(&a), &alen);
    server_ = std::thread([this] {
      const int fd = accept(lfd_, nullptr, nullptr);
      NoDelay(fd);
      char buf[kWire];
      while (ReadExactly(fd, buf, kWire))
        if (send(fd, buf, kWire, MSG_NOSIGNAL) != kWire) break;
      close(fd);
    });
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    NoDelay(fd_);
    std::memcpy(msg_, "<-size->", 8);
    msg_[8] = kWire;
    msg_[9] = 0;
    std::memset(msg_ + 10, 'p', kPayload);
  }
  ~PlainPair() {
    close(fd_);
    server_.join();
    close(lfd_);
  }
  bool RoundTrip() {
    send(fd_, msg_, kWire, MSG_NOSIGNAL);
    return ReadExactly(fd_, reply_, kWire);
  }

 private:
  int lfd_ = -1, fd_ = -1;
  std::thread server_;
  char msg_[kWire];
  char reply_[kWire];
};

void Rate(benchmark::State& state) {
  state.counters["round_trips/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void LibraryRoundTrip(benchmark::State& state) {
  LibraryPair pair;
  if (!pair.ok()) return state.SkipWithError("no connection");
  for (auto _ : state)
    if (!pair.RoundTrip()) state.SkipWithError("short reply");
  Rate(state);
}

void PlainSocketRoundTrip(benchmark::State& state) {
  PlainPair pair;
  for (auto _ : state)
    if (!pair.RoundTrip()) state.SkipWithError("short reply");
  Rate(state);
}

// Both in alternating batches, so that both see the same load of this shared
// machine; the ratio is the figure to read.
void InterleavedRoundTrips(benchmark::State& state) {
  LibraryPair lib;
  PlainPair plain;
  if (!lib.ok()) return state.SkipWithError("no connection");
  using Clock = std::chrono::steady_clock;
  Clock::duration lib_time{}, plain_time{};
  constexpr int kBatch = 500;
  long batches = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) lib.RoundTrip();
    auto t1 = Clock::now();
    for (int i = 0; i < kBatch; ++i) plain.RoundTrip();
    auto t2 = Clock::now();
    lib_time += t1 - t0;
    plain_time += t2 - t1;
    ++batches;
  }
  const double n = static_cast<double>(batches) * kBatch;
  const double lib_rate = n / std::chrono::duration<double>(lib_time).count();
  const double plain_rate = n / std::chrono::duration<double>(plain_time).count();
  state.counters["library_rt/s"] = lib_rate;
  state.counters["plain_rt/s"] = plain_rate;
  state.counters["ratio"] = lib_rate / plain_rate;
}

BENCHMARK(LibraryRoundTrip)->UseRealTime()->MinTime(2.0);
BENCHMARK(PlainSocketRoundTrip)->UseRealTime()->MinTime(2.0);
BENCHMARK(InterleavedRoundTrips)->UseRealTime()->MinTime(5.0)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
