#include "app/tests/frame_fixture.h"

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/frame.h"
#include "app/procedures.h"
#include "app/program.h"
#include "app/window_aids.h"
#include "bransk/globals.h"
#include "bransk/tables.h"
#include "runtime/core/text.h"
#include "runtime/core/thread.h"
#include "runtime/ui/events.h"
#include "runtime/ui/window.h"

namespace zok::test {

namespace ui = vel::ui;

void RecordingFront::window_opened(ui::WindowView v) {
  {
    std::lock_guard<std::mutex> lock(mu);
    views.push_back(std::move(v));
  }
  // Called after the lock is released, because notify takes mu itself and the mutex is not
  // recursive.
  notify();
}

void RecordingFront::window_updated(ui::WindowUpdate u) {
  {
    std::lock_guard<std::mutex> lock(mu);
    updates.push_back(std::move(u));
  }
  notify();
}

void RecordingFront::window_closed(uint64_t id) {
  {
    std::lock_guard<std::mutex> lock(mu);
    closed.push_back(id);
  }
  notify();
}

void RecordingFront::message_box(ui::MessageBoxRequest r, std::function<void(int)> reply) {
  {
    std::lock_guard<std::mutex> lock(mu);
    messages.push_back(std::move(r));
  }
  notify();
  // Answered only after the box is recorded, so a waiter that wakes on the reply already finds it
  // in messages.
  reply(ui::button::Ok);
}

void RecordingFront::notify() {
  // Taking mu prevents a waiter that has just checked its predicate from missing this wake-up
  // before it sleeps.
  std::lock_guard<std::mutex> lock(mu);
  cv_.notify_all();
}

bool RecordingFront::wait(const std::function<bool()>& pred, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mu);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), pred);
}

// Takes no lock; callers hold mu, as the header says.
const ui::WindowView* RecordingFront::view(const std::string& caption) const {
  for (const ui::WindowView& v : views)
    if (v.caption == caption) return &v;
  return nullptr;
}

bool RecordingFront::is_closed(uint64_t id) const {
  for (uint64_t c : closed)
    if (c == id) return true;
  return false;
}

namespace {

std::string source_dir() {
  if (const char* s = std::getenv("VEL_SOURCE_DIR"); s && *s) return s;
  // Three levels up from app/tests/frame_fixture.cc is the source root, which holds the odbc
  // folder.
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string();
}

struct ProcessSetup {
  std::string dir;
  ProcessSetup() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/zok_frame_XXXXXX";
    // If mkdtemp fails, dir stays empty, and FrameTest::SetUp's assertion stops each test.
    if (mkdtemp(tmpl.data())) dir = tmpl;
    setenv("ODBCSYSINI", (source_dir() + "/odbc").c_str(), 1);
    setenv("ODBCINSTINI", "odbcinst.ini", 1);
    const std::string ini = dir + "/drivers.ini";
    std::ofstream(ini) << "[MSSQL]\nDLL=SQLite3\n";
    setenv("VEL_DRIVER_INI", ini.c_str(), 1);
  }
  ~ProcessSetup() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

ProcessSetup& setup() {
  // Made on first use and destroyed at program exit, which removes the folder along with every
  // database and settings file in it.
  static ProcessSetup s;
  return s;
}

}  // namespace

const std::string& work_dir() { return setup().dir; }

std::string owner_for(const std::string& database_file) {
  return "," + work_dir() + "/" + database_file + ",,";
}

void StandInLogin::run() {
  caption_seen = vel::clipped(std::string(ProgramCaption, sizeof ProgramCaption));
  bransk::GLOBALRESPONSE() = static_cast<uint8_t>(response);
  // Any other response leaves the user, the database and the owner as they were, as a cancelled
  // login would.
  if (response != bransk::kRequestCompleted) return;
  bransk::set_global(bransk::GLO_NAME, "pera");
  bransk::set_global(bransk::MSBASE, "ABC_2024");
  bransk::set_owner(owner_for(database));
}

void FrameTest::SetUp() {
  ASSERT_FALSE(work_dir().empty());
  ui::set_front(&front);
  ui::set_active_window(0, 0);
  // Named after the test and deleted first, so no test reads settings left by another.
  ini_file = work_dir() + "/zok_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".INI";
  std::filesystem::remove(ini_file);
  INIMgr.INIT(ini_file);
  GlobalErrors.INIT(&GlobalErrorStatus);
  install_window_aids();  // as the program's start-up does
  bransk::set_global(GLO_SERVER, "");
  set_login(StandInLogin::run);
  StandInLogin::response = bransk::kRequestCompleted;
  StandInLogin::database = "ABC_2024.db";
  StandInLogin::caption_seen.clear();
  bransk::RAD_GOD = 2024;
  bransk::set_global(bransk::NAZIVFIRME, vel::utf8_to_cp1250("Kafilerija Šabac"));
  bransk::set_global(bransk::MSBASE, "ORDAACC");
  // The ear-tag table the frame opens, made once in the test program's database.
  static const bool made = [] {
    bransk::set_owner(owner_for("ABC_2024.db"));
    const int rc = bransk::VUUM.create();
    return rc == 0;
  }();
  ASSERT_TRUE(made) << "VUUM could not be made on SQLite";
}

void FrameTest::TearDown() {
  // done_ is null when the test never started the frame.
  if (done_ && !*done_) close_frame();
  set_login(nullptr);
  remove_window_aids();
  ui::set_active_window(0, 0);
  ui::set_front(nullptr);
  INIMgr.KILL();
}

void FrameTest::start_frame() {
  // Shared with the thread, so the flag outlives the fixture if Main returns late.
  done_ = std::make_shared<std::atomic<bool>>(false);
  auto done = done_;
  RecordingFront* f = &front;
  frame_thread = vel::start_thread([done, f] {
    Main();
    *done = true;
    // Wakes any wait() whose predicate checks frame_done.
    f->notify();
  }, 0, "Main");
  ASSERT_NE(frame_thread, 0);
}

ui::WindowView FrameTest::wait_frame() {
  ui::WindowView found;
  EXPECT_TRUE(front.wait([&] {
    for (const ui::WindowView& v : front.views)
      if (v.spec && v.spec->kind == ui::WindowKind::Application) {
        found = v;
        return true;
      }
    return false;
  })) << "the frame did not open";
  return found;
}

bool FrameTest::frame_done() { return done_ && *done_; }

void FrameTest::close_frame() {
  // Posted to the frame's thread, whose Main ends when the frame window closes.
  ui::post(ui::ev::CloseWindow, 0, frame_thread);
  EXPECT_TRUE(front.wait([&] { return frame_done(); })) << "Main did not return";
}

}  // namespace zok::test
