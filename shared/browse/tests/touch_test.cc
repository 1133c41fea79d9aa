// The touch keyboard: asked for once, started only with touch input, detached, one
// at a time, and quietly off for a window whose keyboard program cannot start. The
// touch-screen probe itself against made-up /sys and udev trees.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "runtime/qt/tests/qt_test_util.h"
#include "shared/browse/tests/browse_test_util.h"
#include "shared/browse/touch_input.h"
#include "shared/browse/touch_keyboard.h"
#include "shared/browse/window_aids.h"

namespace vel::browse {
namespace {

using testing::next;
using qt::testing::TempDir;
namespace ui = vel::ui;
namespace fs = std::filesystem;

enum { kName = 1, kList, kOk };

// The entry comes first, so it takes the focus when the window opens. Erasing controls[0] leaves
// the list first, which ListsAndButtonsDoNotBringItUp depends on.
ui::WindowSpec form() {
  ui::WindowSpec s;
  ui::ControlSpec name{ui::ControlType::Entry, kName};
  name.at = {40, 10, 100, 12};
  ui::ControlSpec list{ui::ControlType::List, kList};
  list.at = {40, 30, 100, 40};
  s.controls = {name, list, ui::ControlSpec{ui::ControlType::Button, kOk, "&OK"}};
  return s;
}

// Parent directories are made first so a test can write a deep /sys-like path in one call. The
// stream is a temporary, so the file is flushed and closed before write returns.
void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// Polls pred every 5 ms until it holds or `ms` milliseconds pass, and returns false on timeout.
// Callers wrap it in ASSERT_TRUE so a keyboard that never starts or ends fails the test instead of
// hanging it.
bool wait_for(const std::function<bool()>& pred, int ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Each start of the script appends one line to the marker, so this counts starts. A missing file
// gives a failed stream and counts 0.
int lines_in(const std::string& file) {
  std::ifstream in(file);
  int n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

class TouchKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::set_front(nullptr);
    // a stand-in keyboard program: notes each start, then waits for its gate file
    script_ = dir_.file("keyboard.sh");
    marker_ = dir_.file("started");
    gate_ = dir_.file("gate");
    // The script appends "started" to the marker on each run, then loops until the gate file
    // exists. It therefore keeps running, and touch_keyboard_running stays true, until a test
    // writes the gate.
    write(script_, "#!/bin/sh\necho started >> '" + marker_ + "'\nwhile [ ! -e '" + gate_ +
                       "' ]; do sleep 0.02; done\n");
    // posix_spawnp needs the execute bit; without this chmod the script would fail to start, like
    // the "not executable" case below.
    chmod(script_.c_str(), 0755);
    settings_.touch_keyboard_command = script_;
  }
  void TearDown() override {
    // Writing the gate lets a running script exit. Waiting for the reaper thread keeps the next
    // test from getting AlreadyRunning, and clearing the probe drops the remembered answer.
    write(gate_, "");
    wait_for([] { return !touch_keyboard_running(); });
    set_touch_probe(nullptr);
  }
  // Opens the form (the entry takes the focus first), then moves to the list and
  // back to the entry.
  void focus_round(const HighlightSettings& s, std::unique_ptr<WindowAids>* keep = nullptr) {
    ui::Window w(form());
    auto aids = attach_highlighter(w, s);
    // The two events are OpenWindow and the Selected for the entry; each select below likewise
    // yields one Selected that has to be consumed.
    next(w);
    next(w);
    w.select(kList);
    next(w);
    w.select(kName);
    next(w);
    // The aids outlive `w`, which is destroyed when this function returns, so the caller reads the
    // highlighter's state after the window is gone.
    if (keep) *keep = std::move(aids);
  }

  TempDir dir_;
  std::string script_, marker_, gate_;
  HighlightSettings settings_;
};

TEST_F(TouchKeyboardTest, NeverStartsWithoutTouchInput) {
  int asked = 0;
  // Two rounds, each focusing the entry twice, still call the probe once, because
  // touch_input_present caches the answer until set_touch_probe clears it.
  set_touch_probe([&] { ++asked; return false; });
  const int before = touch_keyboards_started();
  focus_round(settings_);
  focus_round(settings_);
  EXPECT_EQ(touch_keyboards_started(), before);
  EXPECT_FALSE(fs::exists(marker_));
  EXPECT_EQ(asked, 1);  // asked once for the program, remembered
}

TEST_F(TouchKeyboardTest, StartsWhenATextFieldGetsTheFocusOnATouchMachine) {
  set_touch_probe([] { return true; });
  const int before = touch_keyboards_started();
  focus_round(settings_);
  // The entry gets the focus twice in the round, yet the marker has one line: the second request
  // finds the script still waiting on its gate.
  ASSERT_TRUE(wait_for([&] { return lines_in(marker_) == 1; }));
  // still running: focus on a text field again starts nothing more
  EXPECT_TRUE(touch_keyboard_running());
  EXPECT_EQ(touch_keyboards_started(), before + 1);
  // once it has ended (the user closed it), the next text field brings it back
  write(gate_, "");
  ASSERT_TRUE(wait_for([] { return !touch_keyboard_running(); }));
  // The gate is removed so the next script start blocks again and stays running.
  fs::remove(gate_);
  focus_round(settings_);
  ASSERT_TRUE(wait_for([&] { return lines_in(marker_) == 2; }));
  EXPECT_EQ(touch_keyboards_started(), before + 2);
}

TEST_F(TouchKeyboardTest, ListsAndButtonsDoNotBringItUp) {
  set_touch_probe([] { return true; });
  const int before = touch_keyboards_started();
  ui::WindowSpec s = form();
  s.controls.erase(s.controls.begin());  // no entry: the list has the focus first
  ui::Window w(s);
  auto aids = attach_highlighter(w, settings_);
  next(w);
  next(w);
  w.select(kOk);
  next(w);
  EXPECT_EQ(touch_keyboards_started(), before);
}

TEST_F(TouchKeyboardTest, OffForAWindowWhoseProgramCannotStartAndNotWhenDisabled) {
  set_touch_probe([] { return true; });
  struct Case {
    const char* what;
    std::string command;
    uint8_t enable;
  } cases[] = {{"missing program", dir_.file("no-such-keyboard"), 1},
               {"not executable", dir_.file("plain.txt"), 1},
               {"ENABLEOSK off", script_, 0}};
  // plain.txt is written without chmod, so it exists but cannot be executed.
  write(dir_.file("plain.txt"), "not a program\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HighlightSettings s = settings_;
    s.touch_keyboard_command = c.command;
    s.ENABLEOSK = c.enable;
    const int before = touch_keyboards_started();
    std::unique_ptr<WindowAids> aids;
    focus_round(s, &aids);
    EXPECT_FALSE(aids->highlighter().touch_keyboard_on());
    EXPECT_EQ(touch_keyboards_started(), before);
  }
  EXPECT_FALSE(fs::exists(marker_));
  EXPECT_EQ(show_touch_keyboard(dir_.file("no-such-keyboard")), KeyboardStart::Failed);
  // Reading with >> drops blanks at both ends and collapses the doubled blanks between words.
  EXPECT_EQ(split_command("  onboard  --xid "), (std::vector<std::string>{"onboard", "--xid"}));
}

TEST(TouchProbe, CapabilityBitmaps) {
  struct Case {
    const char* bitmap;
    int bit;
    bool set;
  } cases[] = {{"2", 1, true},          {"2", 0, false},          {"1", 0, true},
               {"400 0 0 0 0 0", 330, true},  // BTN_TOUCH as a touch screen writes it
               {"400 0 0 0 0 0", 329, false}, {"0", 330, false}, {"", 0, false},
               {"zz", 0, false},        {"8000000000000000 0", 127, true},
               {"60000000000003", 0, true}, {"60000000000003", 53, true}, {"60000000000003", 54, true}};
  // For example, "400 0 0 0 0 0" has six words, so bit 330 lies in word 5 from the end (the first
  // word), at 330 % 64 = 10, which 0x400 sets; bit 329 is bit 9 there and is clear. "zz" fails
  // stoull and counts as no bitmap.
  for (const Case& c : cases) EXPECT_EQ(bitmap_has(c.bitmap, c.bit), c.set) << c.bitmap << " bit " << c.bit;
}

TEST(TouchProbe, TouchScreensAmongTheInputDevices) {
  struct Device {
    std::string properties, keys, abs, udev;
  };
  const std::string btn_touch = "400 0 0 0 0 0";
  struct Case {
    const char* what;
    Device dev;
    bool touch;
  } cases[] = {
      {"multi-touch screen", {"2", btn_touch, "60000000000000", ""}, true},
      {"single-touch screen", {"2", btn_touch, "3", ""}, true},
      {"touchpad (not direct)", {"5", btn_touch, "60000000000003", ""}, false},
      {"keyboard", {"0", "fffffffffffffffe", "0", ""}, false},
      {"udev says so", {"", "", "", "E:ID_INPUT=1\nE:ID_INPUT_TOUCHSCREEN=1\n"}, true},
      {"udev says mouse", {"", "", "", "E:ID_INPUT_MOUSE=1\n"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    const fs::path sys = fs::path(t.path()) / "sys", udev = fs::path(t.path()) / "udev";
    const fs::path ev = sys / "class/input/event3";
    // The dev line gives the major:minor that names the udev file c13:67. A case with a blank
    // field leaves that file out, so the probe has to decide from the other source.
    write(ev / "dev", "13:67\n");
    if (!c.dev.properties.empty()) write(ev / "device/properties", c.dev.properties + "\n");
    if (!c.dev.keys.empty()) write(ev / "device/capabilities/key", c.dev.keys + "\n");
    if (!c.dev.abs.empty()) write(ev / "device/capabilities/abs", c.dev.abs + "\n");
    if (!c.dev.udev.empty()) write(udev / "c13:67", c.dev.udev);
    // The mice entry lacks the "event" prefix, so the probe skips it even though it has a dev
    // file.
    write(sys / "class/input/mice/dev", "13:63\n");  // not an event device
    EXPECT_EQ(probe_touch_screen(sys.string(), udev.string()), c.touch);
  }
  TempDir none;
  // With no class/input under the root, directory_iterator sets the error code and the loop runs
  // zero times, so the probe answers false.
  EXPECT_FALSE(probe_touch_screen(none.path() + "/nothing", none.path() + "/nothing"));
}

}  // namespace
}  // namespace vel::browse
