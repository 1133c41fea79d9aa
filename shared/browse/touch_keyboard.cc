#include "shared/browse/touch_keyboard.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

extern char** environ;

namespace vel::browse {
namespace {

std::mutex g_mutex;  // one start at a time
std::atomic<bool> g_running{false};
std::atomic<int> g_started{0};

// posix_spawnp with the child in a session of its own and without our terminal.
// Returns the child's pid, or 0 when it could not be started.
pid_t spawn_detached(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &fa, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? pid : 0;
}

}  // namespace

std::string default_touch_keyboard_command() {
  const char* env = std::getenv("VEL_TOUCH_KEYBOARD");
  return env && *env ? env : "onboard";
}

std::vector<std::string> split_command(const std::string& command) {
  std::istringstream in(command);
  std::vector<std::string> out;
  std::string word;
  while (in >> word) out.push_back(word);
  return out;
}

KeyboardStart show_touch_keyboard(const std::string& command) {
  const std::vector<std::string> argv =
      split_command(command.empty() ? default_touch_keyboard_command() : command);
  if (argv.empty()) return KeyboardStart::Failed;
  std::lock_guard lock(g_mutex);
  if (g_running) return KeyboardStart::AlreadyRunning;
  const pid_t pid = spawn_detached(argv);
  if (pid == 0) return KeyboardStart::Failed;
  g_running = true;
  ++g_started;
  // The child is reaped when it ends; until then a new request starts nothing.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    g_running = false;
  }).detach();
  return KeyboardStart::Started;
}

int touch_keyboards_started() { return g_started; }

bool touch_keyboard_running() { return g_running; }

}  // namespace vel::browse
