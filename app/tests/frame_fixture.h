// What the frame's tests share: a company/year folder of their own with a SQLite
// database reached through the real driver, a stand-in login, and a front that
// records what the window model tells the screen.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "bransk/error_class.h"
#include "bransk/ini_class.h"
#include "runtime/ui/front.h"

namespace zok::test {

// Keeps every view, update, closing and message box; answers message boxes with
// their default (OK). wait() blocks until a condition on what was recorded holds.
class RecordingFront : public vel::ui::Front {
 public:
  void window_opened(vel::ui::WindowView v) override;
  void window_updated(vel::ui::WindowUpdate u) override;
  void window_closed(uint64_t id) override;
  void message_box(vel::ui::MessageBoxRequest r, std::function<void(int)> reply) override;
  void popup(vel::ui::PopupRequest, std::function<void(int)> reply) override { reply(0); }
  void render_report(std::shared_ptr<const vel::ui::ReportDocument>, vel::ui::ReportOutput,
                     std::function<void(int, std::string)> reply) override {
    reply(0, {});
  }

  // True when pred held within the deadline (pred runs under the front's lock).
  bool wait(const std::function<bool()>& pred, int timeout_ms = 20000);
  void notify();

  std::mutex mu;
  std::vector<vel::ui::WindowView> views;
  std::vector<vel::ui::WindowUpdate> updates;
  std::vector<uint64_t> closed;
  std::vector<vel::ui::MessageBoxRequest> messages;

  // Under mu: the first view whose caption is `caption` (Windows-1250), or null.
  const vel::ui::WindowView* view(const std::string& caption) const;
  bool is_closed(uint64_t id) const;

 private:
  std::condition_variable cv_;
};

// The test program's own folder (removed at the end), the ODBC set-up naming SQLite
// for the driver "MSSQL", and an owner string for a database file in that folder.
const std::string& work_dir();
std::string owner_for(const std::string& database_file);

// A fixture that runs Main on a runtime thread of its own with the stand-in login.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts Main; returns at once.
  void start_frame();
  // Waits until the frame's window is open; its view.
  vel::ui::WindowView wait_frame();
  // Posts CloseWindow to the frame and waits until Main has returned.
  void close_frame();
  bool frame_done();

  RecordingFront front;
  std::string ini_file;  // the program's settings manager works on this one
  int frame_thread = 0;

 private:
  std::shared_ptr<std::atomic<bool>> done_;
};

// What the stand-in login does: its response and the database it connects to.
struct StandInLogin {
  static inline int response = 1;
  static inline std::string database;  // file under work_dir()
  static inline std::string caption_seen;  // ProgramCaption while it ran
  static void run();
};

}  // namespace zok::test
