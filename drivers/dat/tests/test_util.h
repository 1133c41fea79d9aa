// Helpers shared by the VelDAT tests: a private temporary directory per test and
// small file readers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vel::dat::testing {

// A fresh directory under the system's temporary directory, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::vector<uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
// Bytes from hex text ("43 33 80 00"); blanks and line breaks are ignored.
std::vector<uint8_t> hex(const std::string& text);
// Runs a program that lies beside the test program ("datutil") with `args`; returns
// its exit status (-1 when it did not exit normally) and what it printed to stdout and
// stderr.
int run_tool(const std::string& tool, const std::string& args, std::string* out);

}  // namespace vel::dat::testing
