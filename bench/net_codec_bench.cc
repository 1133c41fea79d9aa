// links: VelPortholNet z
// Base64: base_encode/base_decode against coreutils base64 on the same data.
// zlib: DoCompress/DoDecompress against zlib's own compress2/uncompress.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "net/porthol.h"

namespace {

// 16 << 20 is 16,777,216 bytes of input for each base64 run.
constexpr size_t kBase64Bytes = 16 << 20;  // 16 MiB
constexpr size_t kZlibBytes = 4 << 20;     // 4 MiB

// Fixed seed 42, so the library and the base64 tool encode identical bytes.
std::vector<unsigned char> RandomBytes(size_t n) {
  std::vector<unsigned char> v(n);
  std::mt19937_64 rng(42);
  for (auto& b : v) b = static_cast<unsigned char>(rng());
  return v;
}

// Business-like text: records with numbers, names and dates, compressible.
std::vector<unsigned char> RecordText(size_t n) {
  // Appends semicolon-separated lines ending in CRLF until n bytes are reached, then cuts to
  // exactly n, which may split the last line.
  std::string s;
  std::mt19937 rng(7);
  const char* names[] = {"Farma Jovanovic", "PG Petrovic", "Klanica Sumadija", "ZZ Napredak"};
  while (s.size() < n) {
    s += std::to_string(100000 + rng() % 900000) + ";" + names[rng() % 4] + ";" +
         std::to_string(1 + rng() % 28) + "." + std::to_string(1 + rng() % 12) + ".2024;" +
         std::to_string(rng() % 5000) + "," + std::to_string(rng() % 100) + ";RS" +
         std::to_string(rng() % 1000000000) + "\r\n";
  }
  return std::vector<unsigned char>(s.begin(), s.begin() + static_cast<long>(n));
}

void Base64Encode(benchmark::State& state) {
  const auto in = RandomBytes(kBase64Bytes);
  // Room for the encoded form: 16,777,216 bytes need 5,592,406 groups of 4, which is 22,369,624
  // characters; 4/3 of the input plus 8 gives 22,369,629.
  std::vector<char> out(kBase64Bytes * 4 / 3 + 8);
  for (auto _ : state) {
    // Set back to the full capacity on every iteration, since it is passed by pointer.
    int size = static_cast<int>(out.size());
    base_encode(out.data(), &size, in.data(), static_cast<int>(in.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void Base64Decode(benchmark::State& state) {
  const auto raw = RandomBytes(kBase64Bytes);
  std::vector<char> text(kBase64Bytes * 4 / 3 + 8);
  // tsize starts as the capacity; after base_encode it is passed to base_decode as the length of
  // the encoded text.
  int tsize = static_cast<int>(text.size());
  base_encode(text.data(), &tsize, raw.data(), static_cast<int>(raw.size()));
  std::vector<unsigned char> out(kBase64Bytes + 8);
  for (auto _ : state) {
    int size = static_cast<int>(out.size());
    base_decode(out.data(), &size, text.data(), tsize);
    benchmark::DoNotOptimize(out.data());
  }
  // Rate in bytes of binary data, as for encoding.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}

// coreutils base64 on a file of the same bytes; its start-up is included.
void CoreutilsBase64(benchmark::State& state, bool decode) {
  char dir[] = "/tmp/velporthol-bench-XXXXXX";
  // A private folder holds the raw file and its encoded copy.
  mkdtemp(dir);
  const std::string raw = std::string(dir) + "/raw", enc = std::string(dir) + "/enc";
  const auto in = RandomBytes(kBase64Bytes);
  std::FILE* f = std::fopen(raw.c_str(), "wb");
  std::fwrite(in.data(), 1, in.size(), f);
  std::fclose(f);
  // Encodes once before the loop so the decode case has input; -w0 writes a single line with no
  // wrapping.
  std::system(("base64 -w0 " + raw + " > " + enc).c_str());
  const std::string cmd =
      decode ? "base64 -d " + enc + " > /dev/null" : "base64 -w0 " + raw + " > /dev/null";
  for (auto _ : state) {
    // Each child process is timed by wall clock, start-up included, as registered with
    // UseManualTime.
    const auto start = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("base64 failed");
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
  std::system(("rm -rf " + std::string(dir)).c_str());
}
void CoreutilsBase64Encode(benchmark::State& state) { CoreutilsBase64(state, false); }
void CoreutilsBase64Decode(benchmark::State& state) { CoreutilsBase64(state, true); }

void LibraryCompress(benchmark::State& state) {
  const auto in = RecordText(kZlibBytes);
  // compressBound gives the worst-case compressed size for this input, so the output buffer cannot
  // be too small.
  std::vector<unsigned char> out(compressBound(in.size()));
  for (auto _ : state) {
    int cap = static_cast<int>(out.size());
    DoCompress(in.data(), out.data(), static_cast<int>(in.size()), &cap);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void ZlibCompress2(benchmark::State& state) {
  const auto in = RecordText(kZlibBytes);
  std::vector<unsigned char> out(compressBound(in.size()));
  for (auto _ : state) {
    uLongf len = out.size();
    compress2(out.data(), &len, in.data(), in.size(), Z_DEFAULT_COMPRESSION);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

std::vector<unsigned char> Compressed(const std::vector<unsigned char>& in) {
  std::vector<unsigned char> z(compressBound(in.size()));
  uLongf len = z.size();
  compress2(z.data(), &len, in.data(), in.size(), Z_DEFAULT_COMPRESSION);
  // Shrinks the buffer to the actual compressed length, so decompression is handed exactly the
  // stream.
  z.resize(len);
  return z;
}

void LibraryDecompress(benchmark::State& state) {
  const auto in = RecordText(kZlibBytes);
  const auto z = Compressed(in);
  // The output is sized to the original length, which is what the data decompresses to.
  std::vector<unsigned char> out(in.size());
  for (auto _ : state) {
    int cap = static_cast<int>(out.size());
    DoDecompress(z.data(), out.data(), static_cast<int>(z.size()), &cap, 1);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void ZlibUncompress(benchmark::State& state) {
  const auto in = RecordText(kZlibBytes);
  const auto z = Compressed(in);
  std::vector<unsigned char> out(in.size());
  for (auto _ : state) {
    uLongf len = out.size();
    uncompress(out.data(), &len, z.data(), z.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

BENCHMARK(Base64Encode)->MinTime(1.0);
BENCHMARK(Base64Decode)->MinTime(1.0);
// Ten runs each, since every iteration starts a process working on 16 MiB.
BENCHMARK(CoreutilsBase64Encode)->UseManualTime()->Iterations(10);
BENCHMARK(CoreutilsBase64Decode)->UseManualTime()->Iterations(10);
// Three repetitions of at least two seconds each show the spread between runs.
BENCHMARK(LibraryCompress)->MinTime(2.0)->Repetitions(3);
BENCHMARK(ZlibCompress2)->MinTime(2.0)->Repetitions(3);
BENCHMARK(LibraryDecompress)->MinTime(2.0)->Repetitions(3);
BENCHMARK(ZlibUncompress)->MinTime(2.0)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
