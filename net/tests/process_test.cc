// StartProcess and the command-line splitting behind it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net/porthol.h"
#include "net/src/cmdline.h"
#include "net/tests/host_test_util.h"

namespace {

using hosttest::ReadAll;
using hosttest::TempDir;
using hosttest::Trim;
using hosttest::WriteFile;
using Clock = std::chrono::steady_clock;

// StartProcess takes a writable char*, so the line is copied into a string and passed by its data.
// The window-station and desktop arguments are left empty.
int Start(std::string line, int wait, int ms, const std::string& dir = "", int priority = 0,
          int show = 0) {
  return StartProcess(line.data(), wait, show, ms, "", "", dir.c_str(), priority);
}

TEST(CommandLine, SplitsAsAShellDoes) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
    bool ok;
  } cases[] = {
      {"prog a b", {"prog", "a", "b"}, true},
      {"  prog\t a  ", {"prog", "a"}, true},
      {"prog 'a b' \"c d\" e\\ f", {"prog", "a b", "c d", "e f"}, true},
      {"prog \"x\\\"y\" 'p\\q'", {"prog", "x\"y", "p\\q"}, true},
      {"prog a'b'\"c\"", {"prog", "abc"}, true},
      {"prog ''", {"prog", ""}, true},
      {"prog $HOME *", {"prog", "$HOME", "*"}, true},
      {"prog 'open", {}, false},
      {"prog \"open", {}, false},
      {"prog \\", {}, false},
      {"   ", {}, false},
  };
  // Splitting follows shell quoting without expansion. Single quotes keep backslashes, double
  // quotes honour \", a backslash outside quotes escapes the next character, adjacent pieces join
  // into one word, and '' is an empty word. An unclosed quote, a trailing backslash or a blank
  // line fails.
  for (const auto& c : cases) {
    std::vector<std::string> words;
    EXPECT_EQ(vel::net::SplitCommandLine(c.line, &words), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(words, c.words) << c.line;
    }
  }
}

TEST(StartProcess, WaitsAndRunsInTheWorkingDirectoryWithQuotedArguments) {
  TempDir dir;
  // sh gets x as $0, so "$@" holds the three quoted words, and out begins with pwd, which shows
  // the working directory.
  const int pid =
      Start("sh -c 'pwd > out; printf \"%s|\" \"$@\" >> out' x \"a b\" 'c d' e\\ f", 1, 0,
            dir.path());
  EXPECT_GT(pid, 0);
  EXPECT_EQ(ReadAll(dir / "out"), dir.path() + "\na b|c d|e f|");
}

TEST(StartProcess, RoutedRunnerReturnsItsExitCode) {
  TempDir dir;
  // The fake runner sleeps for its third argument and exits with its second.
  WriteFile(dir / "Rundock.exe", "#!/bin/sh\nsleep \"$3\"\nexit \"$2\"\n", 0755);
  // With /routed as the first argument, the result is the runner's exit code instead of a process
  // id.
  EXPECT_EQ(Start(dir / "Rundock.exe /routed 7 0", 1, 0), 7);
  EXPECT_EQ(Start(dir / "Rundock.exe /routed 0 0", 1, 0), 0);
  // Still running when the wait ends: 0.
  EXPECT_EQ(Start(dir / "Rundock.exe /routed 9 5", 0, 200), 0);
  // Without the marker text the result is the process id.
  EXPECT_GT(Start(dir / "Rundock.exe /other 9 0", 1, 0), 1);
}

TEST(StartProcess, WaitRules) {
  struct Case {
    const char* name;
    int wait, ms;
    int min_ms, max_ms;
  } cases[] = {
      {"no wait", 0, 0, 0, 150},
      {"wait flag 0 with ms waits that long", 0, 300, 250, 1500},
      {"wait flag 1 with ms", 1, 300, 250, 1500},
      {"wait flag 2 without ms: no wait", 2, -1, 0, 150},
  };
  // Each case must return the pid of a sleep that is still running, which is killed afterwards.
  // The time bounds bracket how long StartProcess blocked.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = Clock::now();
    const int pid = Start("sleep 5", c.wait, c.ms);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), 0);  // still running
    EXPECT_GE(took.count(), c.min_ms);
    EXPECT_LE(took.count(), c.max_ms);
    kill(pid, SIGKILL);
  }
  const auto start = Clock::now();
  // Wait flag 1 with ms 0 blocks until the child exits, however long that takes.
  EXPECT_GT(Start("sleep 0.3", 1, 0), 0);  // waits without limit
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(280));
}

TEST(StartProcess, ProcessNotWaitedForLeavesNoZombie) {
  const int pid = Start("true", 0, 0);
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // By then the child must have been reaped, since a zombie would keep its /proc entry.
  EXPECT_NE(access(("/proc/" + std::to_string(pid)).c_str(), F_OK), 0);
}

TEST(StartProcess, PriorityTypeBecomesTheNiceValue) {
  TempDir dir;
  // Priority type 1 gives nice 19, while type 9 leaves the child at the test's own nice value.
  Start("sh -c 'nice > idle'", 1, 0, dir.path(), 1);
  Start("sh -c 'nice > other'", 1, 0, dir.path(), 9);
  EXPECT_EQ(Trim(ReadAll(dir / "idle")), "19");
  EXPECT_EQ(Trim(ReadAll(dir / "other")), std::to_string(nice(0)));
}

TEST(StartProcess, HiddenProcessWritesNowhere) {
  TempDir dir;
  // Show 0 points the child's standard output at /dev/null; show 1 leaves it somewhere else.
  Start("sh -c 'x=$(readlink /proc/$$/fd/1); echo $x > where'", 1, 0, dir.path(), 0, 0);
  EXPECT_EQ(Trim(ReadAll(dir / "where")), "/dev/null");
  Start("sh -c 'x=$(readlink /proc/$$/fd/1); echo $x > where'", 1, 0, dir.path(), 0, 1);
  EXPECT_NE(Trim(ReadAll(dir / "where")), "/dev/null");
}

TEST(StartProcess, FailuresReturnZeroAndKeepTheCommandLine) {
  TempDir dir;
  WriteFile(dir / "plain.txt", "not a program", 0644);
  struct Case {
    std::string line, dir;
    int error;
  } cases[] = {
      {"/no/such/program", "", 2},
      {"no-such-program-velporthol", "", 2},
      {"true", "/no/such/dir", 3},
      {dir / "plain.txt", "", 5},  // not executable
      {"prog 'open", "", 87},
  };
  for (const auto& c : cases) {
    std::string line = c.line;
    // Each failure returns 0 and leaves its code in WSAGetLastError: 2 for a missing program, 3
    // for a missing folder, 5 for a file that is not executable, 87 for bad quoting. The caller's
    // line buffer stays unchanged.
    EXPECT_EQ(StartProcess(line.data(), 1, 0, 0, "WinSta0", "Default", c.dir.c_str(), 2), 0)
        << c.line;
    EXPECT_EQ(WSAGetLastError(), c.error) << c.line;
    EXPECT_EQ(line, c.line);
  }
  // A null command line with null strings also returns 0.
  EXPECT_EQ(StartProcess(nullptr, 1, 0, 0, nullptr, nullptr, nullptr, 0), 0);
}

}  // namespace
