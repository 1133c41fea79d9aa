// What the start-up and login tests share: a company/year directory of their own
// (made fresh, the working directory while the test runs, removed at the end), the
// user's Documents pointed into it, the ODBC set-up naming SQLite for the driver
// "MSSQL", and a front that lets a test play the user of a window that opens on the
// test's own thread.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/frame_fixture.h"
#include "runtime/ui/front.h"

namespace zok::startup_test {

// The screen as the frame's tests record it (frame_fixture.h), seen by a user thread
// that waits for a window to open and then sends it input.
class UserFront {
 public:
  // The id of the next window opened with this caption (0 when none within 20 s).
  uint64_t wait_open(const std::string& caption);
  // True once at least n message boxes were shown (within 20 s).
  bool wait_messages(size_t n);
  // The message boxes shown so far, "caption: text".
  std::vector<std::string> messages();
  // The last view of a window opened with this caption (no window structure when none).
  vel::ui::WindowView last_view(const std::string& caption);

  zok::test::RecordingFront screen;

 private:
  size_t taken_ = 0;
};

// Runs `user` on a thread of its own while the calling thread runs `procedure`.
void with_user(const std::function<void()>& procedure, const std::function<void()>& user);

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // <root>/<year_dir> made and made the working directory (default ABC_2024).
  void enter(const std::string& year_dir);
  std::string file(const std::string& name) const { return dir_ + "/" + name; }
  // Runs a window procedure on this thread while `user` plays the user of its window
  // (captioned `caption`) from a thread of its own; the response it left.
  int run_window(void (*procedure)(), const std::string& caption,
                 const std::function<void(uint64_t)>& user);
  // The contents of a file, "" when there is none.
  static std::string read(const std::string& path);

  std::string root_, dir_, saved_cwd_, documents_;
  UserFront front;
};

}  // namespace zok::startup_test
