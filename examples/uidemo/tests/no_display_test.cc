// uidemo run as a real process without a display: printing to PDF still works (on
// the offscreen platform), the windows end with a clear message and exit code, and
// nothing aborts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/qt/run.h"
#include "runtime/qt/tests/qt_test_util.h"

// Read by run to copy the test's own environment into the child's.
extern char** environ;

namespace uidemo {
namespace {

// What run reports: when fork fails it comes back as built here, with exited false, code -1,
// signal 0 and no stderr text.
struct Outcome {
  bool exited = false;  // ended by exit, not by a signal
  int code = -1;        // its exit code
  int signal = 0;
  std::string err;      // what it wrote on stderr
};

// Path of uidemo in the test binary's folder, taken from /proc/self/exe: /b/t/no_display_test
// gives /b/t/uidemo, and the result is empty when readlink fails. The buffer keeps one byte spare
// and the length is taken from n, so no terminator is needed.
std::string program() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + "uidemo";
}

// Runs uidemo with args in dir, with the environment changed by env (a blank value
// removes the variable); kills it after timeout_s.
Outcome run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
            const std::string& dir, int timeout_s = 60) {
  // Any variable whose name is a key of env is dropped, blank value or not. The non-blank values
  // are added after, so {DISPLAY, ":5"} replaces DISPLAY and {DISPLAY, ""} removes it.
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (!env.count(v.substr(0, v.find('=')))) vars.push_back(v);
  }
  for (const auto& [name, value] : env)
    if (!value.empty()) vars.push_back(name + "=" + value);
  const std::string err_path = dir + "/stderr.txt";
  const std::string exe = program();
  std::vector<std::string> argv_s{exe};
  argv_s.insert(argv_s.end(), args.begin(), args.end());

  Outcome out;
  const pid_t pid = fork();
  // In the child, the char* arrays point into the child's copies of argv_s and vars, which stay
  // alive until execve.
  if (pid == 0) {
    std::vector<char*> argv, envp;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    const int fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // stderr goes to stderr.txt and the working folder becomes dir, so relative paths such as
    // out.pdf land there. Any failure here or in execve ends the child with 127.
    if (fd < 0 || dup2(fd, 2) < 0 || chdir(dir.c_str()) != 0) _exit(127);
    execve(exe.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (pid < 0) return out;
  int status = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  // Polls every 20 ms. Past the deadline the child gets SIGKILL and a blocking wait, so status
  // records the signal and exited comes out false.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  out.exited = WIFEXITED(status);
  out.code = out.exited ? WEXITSTATUS(status) : -1;
  out.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  // Read after the child has ended, so the file holds everything it wrote.
  std::ifstream f(err_path);
  std::stringstream ss;
  ss << f.rdbuf();
  out.err = ss.str();
  return out;
}

// Text of a PDF from pdftotext -layout on stdout, with its own errors discarded; empty when popen
// fails.
std::string pdf_text(const std::string& path) {
  std::string out;
  FILE* p = popen(("pdftotext -layout '" + path + "' - 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// True only for a file of nonzero size, so an empty PDF counts as missing.
bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// A display name nobody serves here.
std::string absent_display() {
  // Takes the first number from 4711 to 4799 with no X socket path under /tmp/.X11-unix; if every
  // one is there, falls back to :4711.
  for (int n = 4711; n < 4800; ++n)
    if (!exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
        access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0)
      return ":" + std::to_string(n);
  return ":4711";
}

// Blank values, so run removes all three variables from the child's environment.
const std::map<std::string, std::string> kNoDisplay = {
    {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};

TEST(NoDisplayTest, PlatformChoice) {
  using vel::qt::DisplayUse;
  using vel::qt::Platform;
  // A null pointer is an unset variable, an empty string a set but blank one.
  struct Case {
    DisplayUse use;
    const char *qpa, *display, *wayland;
    Platform expect;
  } cases[] = {
      {DisplayUse::PrintOnly, nullptr, nullptr, nullptr, Platform::Offscreen},
      {DisplayUse::PrintOnly, "", "", "", Platform::Offscreen},  // set but blank: none
      {DisplayUse::Required, nullptr, nullptr, nullptr, Platform::NoDisplay},
      {DisplayUse::Required, nullptr, ":0", nullptr, Platform::AsConfigured},
      {DisplayUse::Required, nullptr, nullptr, "wayland-0", Platform::AsConfigured},
      {DisplayUse::Required, "offscreen", nullptr, nullptr, Platform::AsConfigured},
      {DisplayUse::PrintOnly, "xcb", nullptr, nullptr, Platform::AsConfigured},  // asked for: as asked
      {DisplayUse::PrintOnly, nullptr, ":0", nullptr, Platform::AsConfigured},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vel::qt::choose_platform(c.use, c.qpa, c.display, c.wayland), c.expect)
        << (c.qpa ? c.qpa : "-") << " " << (c.display ? c.display : "-");
}

TEST(NoDisplayTest, PrintingToPdfRunsWithoutADisplay) {
  vel::qt::testing::TempDir dir;
  ASSERT_TRUE(dir.ok());
  ASSERT_FALSE(program().empty());
  const Outcome o = run({"--pdf", "out.pdf"}, kNoDisplay, dir.path());
  ASSERT_TRUE(o.exited) << "signal " << o.signal << ": " << o.err;
  EXPECT_EQ(o.code, 0) << o.err;
  ASSERT_TRUE(exists(dir.file("out.pdf"))) << o.err;
  const std::string text = pdf_text(dir.file("out.pdf"));
  EXPECT_NE(text.find("SPISAK KUPACA PO MESTIMA - čćžšđ ČĆŽŠĐ"), std::string::npos);
  EXPECT_NE(text.find("UKUPNO:"), std::string::npos);
  // pdftotext ends each page with a form feed.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3);  // three pages
}

TEST(NoDisplayTest, WindowsWithoutADisplayEndWithAClearMessage) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
  } cases[] = {
      {"no display at all", {}, kNoDisplay},
      {"windows opened at once", {"--open-all"}, kNoDisplay},
      {"a display named but not there", {}, {{"DISPLAY", absent_display()}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}},
  };
  for (const Case& c : cases) {
    vel::qt::testing::TempDir dir;
    const Outcome o = run(c.args, c.env, dir.path());
    EXPECT_TRUE(o.exited) << c.what << ": ended by signal " << o.signal;
    EXPECT_EQ(o.code, vel::qt::kNoDisplayExitCode) << c.what << ": " << o.err;
    EXPECT_NE(o.err.find("No display: set DISPLAY or run under Xvfb"), std::string::npos) << c.what << ": " << o.err;
  }
}

// The code must differ from kNoDisplayExitCode too, so a failed write is not mistaken for a
// missing display.
TEST(NoDisplayTest, APdfThatCannotBeWrittenIsAnErrorNotACrash) {
  vel::qt::testing::TempDir dir;
  const Outcome o = run({"--pdf", "/nonexistent-dir/out.pdf"}, kNoDisplay, dir.path());
  EXPECT_TRUE(o.exited) << "signal " << o.signal;
  EXPECT_NE(o.code, 0);
  EXPECT_NE(o.code, vel::qt::kNoDisplayExitCode);
}

}  // namespace
}  // namespace uidemo
