// The porthol tool, run as a person would run it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "net/tests/net_test_util.h"

namespace {

// Runs a shell command line and returns its standard output and exit status.
std::string RunShell(const std::string& command, int* status) {
  // popen runs the line through /bin/sh, so the pipes and redirections in the cases work; output
  // is read to end of file before the exit status is collected.
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = pclose(p);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// The tool's path comes from the NET_PORTHOL_TOOL macro, so each case can run the built binary.
const std::string kTool = NET_PORTHOL_TOOL;

TEST(PortholTool, FiltersStandardInput) {
  // The cases pin down the tool's exit codes. Decoding skips CR LF inside the input but fails with
  // 1 on a space. z piped into unz restores 5000 lines. unz reads gzip input only with --gzip and
  // otherwise exits 1. z --gzip and an unknown command are usage errors with status 2.
  struct Case {
    std::string command;
    std::string out;
    int status;
  } cases[] = {
      {"printf 'Zdravo' | " + kTool + " b64 enc", "WmRyYXZv\n", 0},
      {"printf 'WmRy\\r\\nYXZv' | " + kTool + " b64 dec", "Zdravo", 0},
      {"printf 'Wm Ry' | " + kTool + " b64 dec 2>/dev/null", "", 1},
      {"seq 1 5000 | " + kTool + " z | " + kTool + " unz | tail -n1", "5000\n", 0},
      {"seq 1 50 | gzip | " + kTool + " unz --gzip | tail -n1", "50\n", 0},
      {"seq 1 50 | gzip | " + kTool + " unz 2>/dev/null", "", 1},
      {kTool + " z --gzip </dev/null 2>/dev/null", "", 2},
      {kTool + " frobnicate 2>/dev/null", "", 2},
  };
  for (const auto& c : cases) {
    int status = -1;
    EXPECT_EQ(RunShell(c.command, &status), c.out) << c.command;
    EXPECT_EQ(status, c.status) << c.command;
  }
}

// The listener must print its "listening on port" line before the client starts. Sending to a
// second free port where nothing listens must make send exit with 1.
TEST(PortholTool, SendsToTheLibraryListener) {
  const int port = nettest::FreePort();
  nettest::Process server({kTool, "listen", std::to_string(port), "--framed"});
  ASSERT_NE(server.ReadLine().find("listening on port"), std::string::npos);
  int status = -1;
  EXPECT_EQ(RunShell(kTool + " send 127.0.0.1 " + std::to_string(port) + " 'dobar dan' --framed", &status),
            "dobar dan\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(server.ReadLine(), "client 127.0.0.1 connected");
  EXPECT_EQ(server.ReadLine(), "9 bytes: dobar dan");
  RunShell(kTool + " send 127.0.0.1 " + std::to_string(nettest::FreePort()) + " x 2>&1", &status);
  EXPECT_EQ(status, 1);
}

}  // namespace
