/*
 * Gives the tests a throwaway directory, whole-file binary reads and writes, a hex-text parser and
 * a runner for a program next to the test binary. These helpers are independent of each other and
 * share no state.
 */
#include "drivers/dat/tests/test_util.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vel::dat::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "veldat.XXXXXX").string();
  // mkdtemp fills in the six X's in place, so tmpl becomes the created path. If it fails, the
  // program aborts.
  if (!mkdtemp(tmpl.data())) abort();
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports failure through ec instead of throwing, so the destructor
  // never throws.
  std::filesystem::remove_all(path_, ec);
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> hex(const std::string& text) {
  std::vector<uint8_t> out;
  // nibble holds a high half until its partner arrives, and -1 means none is pending. For example,
  // "4 3" gives 0x43. A lone last digit is dropped.
  int nibble = -1;
  for (char c : text) {
    int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
          : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (v < 0) continue;
    if (nibble < 0) {
      nibble = v;
    } else {
      out.push_back(static_cast<uint8_t>(nibble * 16 + v));
      nibble = -1;
    }
  }
  return out;
}

int run_tool(const std::string& tool, const std::string& args, std::string* out) {
  // /proc/self/exe names the running test binary, so tool is looked up in that binary's directory.
  const std::string path = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/" + tool;
  // The 2>&1 sends stderr into the same pipe, so out gets both streams in the order they were
  // written.
  FILE* p = popen((path + " " + args + " 2>&1").c_str(), "r");
  out->clear();
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vel::dat::testing
