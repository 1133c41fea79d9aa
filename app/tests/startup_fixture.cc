/*
 * Runs the start-up tests' fixture. UserFront waits on the recorded screen for windows and message
 * boxes. with_user runs the user's script on a second thread while the procedure under test runs
 * on the caller's thread. StartupTest makes a temporary root, points Documents and the ODBC
 * settings into it, enters a year directory and installs the front; on teardown it restores the
 * working directory and removes the tree. wait_open takes matching windows in order through
 * taken_, so two calls with one caption return two different windows.
 */
#include "app/tests/startup_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bransk/globals.h"
#include "family/modules.h"

namespace zok::startup_test {

namespace fs = std::filesystem;

uint64_t UserFront::wait_open(const std::string& caption) {
  uint64_t id = 0;
  screen.wait([&] {
    // taken_ persists and moves past each match, so earlier views are never looked at again. For
    // views A, B, A, wait_open("B") leaves taken_ at 2, and a following wait_open("A") gets the
    // second A.
    for (; taken_ < screen.views.size(); ++taken_)
      if (screen.views[taken_].caption == caption) {
        id = screen.views[taken_++].id;
        return true;
      }
    return false;
  });
  return id;
}

bool UserFront::wait_messages(size_t n) {
  return screen.wait([&] { return screen.messages.size() >= n; });
}

std::vector<std::string> UserFront::messages() {
  std::lock_guard lock(screen.mu);
  std::vector<std::string> out;
  // Caption and text are joined with ": ", so a box without a caption starts with ": ".
  for (const auto& m : screen.messages) out.push_back(m.caption + ": " + m.text);
  return out;
}

vel::ui::WindowView UserFront::last_view(const std::string& caption) {
  std::lock_guard lock(screen.mu);
  // Searching from the end makes the latest view win; a default view with id 0 means there is
  // none.
  for (auto it = screen.views.rbegin(); it != screen.views.rend(); ++it)
    if (it->caption == caption) return *it;
  return {};
}

void with_user(const std::function<void()>& procedure, const std::function<void()>& user) {
  // The user thread starts first so it can wait for the window the procedure opens. The join keeps
  // the captured references valid until it ends.
  std::thread t(user);
  procedure();
  t.join();
}

void StartupTest::SetUp() {
  std::string tmpl = (fs::temp_directory_path() / "zok-startup-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  root_ = tmpl;
  documents_ = root_ + "/Documents";
  setenv("XDG_DOCUMENTS_DIR", documents_.c_str(), 1);
  setenv("ODBCSYSINI", ZOK_SOURCE_DIR "/odbc", 1);
  setenv("ODBCINSTINI", "odbcinst.ini", 1);
  // One driver settings file for the whole test program: the driver reads it once.
  struct DriverSettings {
    // Written on the first SetUp and removed at program exit by the static's destructor; the
    // process id keeps test programs running at the same time apart.
    std::string path = (fs::temp_directory_path() / ("zok-drivers-" + std::to_string(getpid()) + ".ini")).string();
    DriverSettings() { std::ofstream(path) << "[MSSQL]\nDLL=SQLite3\n"; }
    ~DriverSettings() { std::remove(path.c_str()); }
  };
  static const DriverSettings drivers;
  setenv("VEL_DRIVER_INI", drivers.path.c_str(), 1);
  saved_cwd_ = fs::current_path().string();
  enter("ABC_2024");
  vel::ui::set_front(&front.screen);
  family::clear_calls();
  bransk::set_owner("");
}

void StartupTest::TearDown() {
  vel::ui::set_front(nullptr);
  std::error_code ec;
  fs::current_path(saved_cwd_, ec);
  fs::remove_all(root_, ec);
}

void StartupTest::enter(const std::string& year_dir) {
  dir_ = root_ + "/" + year_dir;
  std::error_code ec;
  fs::create_directories(dir_, ec);
  fs::current_path(dir_, ec);
  ASSERT_FALSE(ec) << dir_;
}

int StartupTest::run_window(void (*procedure)(), const std::string& caption,
                            const std::function<void(uint64_t)>& user) {
  // Cleared first so that a response left by an earlier window is not read as this one's.
  bransk::GLOBALRESPONSE() = 0;
  with_user(procedure, [&] {
    const uint64_t id = front.wait_open(caption);
    ASSERT_NE(id, 0u) << caption << " did not open";
    user(id);
  });
  return bransk::GLOBALRESPONSE();
}

std::string StartupTest::read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace zok::startup_test
