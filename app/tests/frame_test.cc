// The frame procedure Main, headless: the stand-in login, the real driver on a SQLite
// file, procedures started from the menu on threads of their own, and what the
// window model tells the screen recorded by a front of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

#include "app/frame.h"
#include "app/menu.h"
#include "app/procedures.h"
#include "app/program.h"
#include "app/tests/frame_fixture.h"
#include "bransk/globals.h"
#include "runtime/core/ini.h"
#include "runtime/core/text.h"
#include "runtime/ui/events.h"
#include "runtime/ui/window.h"

namespace zok::test {
namespace {

namespace ui = vel::ui;
namespace ev = ui::ev;
using vel::utf8_to_cp1250;

// A stand-in business procedure: an MDI child window that records the controls
// accepted in it (toolbar presses forwarded by the frame arrive this way).
struct ChildLog {
  std::mutex mu;
  std::vector<int> accepted;
  std::set<int> threads;
};
// A function-local static, so every child thread and the fixture reach one log that is built on
// first use. Its fields are guarded by mu because each TestChild writes from its own window thread
// while the test reads from its thread.
ChildLog& child_log() {
  static ChildLog l;
  return l;
}
// Atomic because child threads read it while SetUp and TearDown write it. While it is nullptr, a
// child's record is kept but nobody is woken.
std::atomic<RecordingFront*> watching{nullptr};  // told when a child records something
// Registered as a procedure and run by the frame on a thread of its own. It returns once
// w.accept() gives false.
void TestChild() {
  ui::WindowSpec s;
  s.caption = "Test child";
  s.kind = ui::WindowKind::MdiChild;
  s.controls = {ui::ControlSpec{ui::ControlType::Entry, 1}};
  // Opens as an MDI child with a single Entry control numbered 1.
  ui::Window w(s);
  {
    // The thread is logged before the loop, so a child that never accepts anything is still
    // counted.
    std::lock_guard<std::mutex> lock(child_log().mu);
    child_log().threads.insert(w.thread());
  }
  while (w.accept())
    if (w.event() == ev::Accepted) {
      {
        // The inner block drops mu before notify(). A woken predicate that calls child_got takes
        // the same mutex.
        std::lock_guard<std::mutex> lock(child_log().mu);
        child_log().accepted.push_back(w.accepted());
      }
      // Loaded once into f, so the pointer that is tested is the one that is called.
      if (RecordingFront* f = watching.load()) f->notify();
    }
}

// Adds the link between the children and the recording front, per-test cleanup of the static log,
// and helpers that read the front's views and drive the frame.
class MainFrame : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // Set once the base SetUp has run, so children started in this test report to this test's
    // front.
    watching = &front;
    // child_log is static, so without clearing, ids and threads from an earlier test would satisfy
    // child_got here.
    std::lock_guard<std::mutex> lock(child_log().mu);
    child_log().accepted.clear();
    child_log().threads.clear();
  }
  void TearDown() override {
    // Unregisters every procedure, so a TestChild set by one test never answers a menu choice in
    // the next.
    for (const std::string& name : procedure_names()) set_procedure(name, nullptr);
    FrameTest::TearDown();
    // Cleared only after the base TearDown, so a child still recording while the frame is shut
    // down still finds a front to notify.
    watching = nullptr;
  }
  // Takes no lock of its own. Callers hold front.mu or call it from inside a front.wait predicate.
  std::vector<ui::WindowView> views_of(const char* caption) {
    std::vector<ui::WindowView> out;
    for (const ui::WindowView& v : front.views)
      if (v.caption == caption) out.push_back(v);
    return out;
  }
  // Order is not checked, only whether the id was accepted at least once.
  bool child_got(int control) {
    std::lock_guard<std::mutex> lock(child_log().mu);
    const auto& a = child_log().accepted;
    return std::find(a.begin(), a.end(), control) != a.end();
  }
  // Menu entries and toolbar buttons are both driven by posting Accepted with their id to the
  // frame's thread. An ASSERT inside a void helper ends only this helper, not the calling test.
  void choose(int id) { ASSERT_TRUE(ui::post(ev::Accepted, id, frame_thread)); }
};

TEST_F(MainFrame, OpensWithItsCaptionAfterTheLogin) {
  start_frame();
  const ui::WindowView frame = wait_frame();
  // Window texts are compared in CP1250, so the UTF-8 literal is converted first.
  EXPECT_EQ(frame.caption, utf8_to_cp1250("ZOK 1.1.10 - Kafilerija Šabac (2024)"));
  EXPECT_EQ(frame.spec->icon, "truck.ico");
  EXPECT_EQ(frame.thread, frame_thread);
  // The login saw the caption line with the database as it stood before it.
  EXPECT_EQ(StandInLogin::caption_seen,
            utf8_to_cp1250("ZOK 1.1.10 - Kafilerija Šabac (2024)") + std::string(10, ' ') + " - ORDAACC");
  // Both globals are fixed-size char arrays. sizeof bounds the read and clipped trims the padding.
  EXPECT_EQ(vel::clipped(std::string(bransk::PPRAVAT_DAT, sizeof bransk::PPRAVAT_DAT)), "XYP_pera");
  EXPECT_EQ(vel::clipped(std::string(bransk::MPRAVAT_DAT, sizeof bransk::MPRAVAT_DAT)), "XYM_pera");
  EXPECT_EQ(GlobalErrors.GETPROCEDURENAME(), "");  // "Main" is the frame thread's, not ours
  // The frame's place is written to the ini file when it closes.
  close_frame();
  // Its place is kept under "Main" for the next run.
  EXPECT_FALSE(vel::get_ini("Main", "Position", "", ini_file).empty());
}

TEST_F(MainFrame, MenuBarHasEveryEntryWithItsTextAndTip) {
  struct Item {
    const char* menu;
    const char* text;
    const char* tip;
    ui::StdAction action;
  };
  const Item expected[] = {
      {"&File", "&Print Setup ...", "Setup printer", ui::StdAction::PrintSetup},
      {"&File", "Broj kopija", "", ui::StdAction::None},
      {"&File", "-", "", ui::StdAction::None},
      {"&File", "E&xit", "Exit this application", ui::StdAction::None},
      {"&Edit", "Cu&t", "Cut Selection To Clipboard", ui::StdAction::Cut},
      {"&Edit", "&Copy", "Copy Selection To Clipboard", ui::StdAction::Copy},
      {"&Edit", "&Paste", "Paste From Clipboard", ui::StdAction::Paste},
      {"Maticni podaci", "Komitenti", "", ui::StdAction::None},
      {"Maticni podaci", "Komitenti-ostali podaci", "", ui::StdAction::None},
      {"Maticni podaci", "Ušne markice", "", ui::StdAction::None},
      {"Pregledi", "Evidencija o količini dopremljenih otpadata", "", ui::StdAction::None},
      {"Pregledi", "Evidencija-ušne markice (obrazac 3)", "", ui::StdAction::None},
      {"Pregledi", "Spisak ušnih markica", "", ui::StdAction::None},
      {"&Window", "T&ile", "Arrange multiple opened windows", ui::StdAction::Tile},
      {"&Window", "&Cascade", "Arrange multiple opened windows", ui::StdAction::Cascade},
      {"&Window", "&Arrange Icons", "Arrange the icons for minimized windows", ui::StdAction::ArrangeIcons},
      {"&Help", "&Contents", "View the contents of the help file", ui::StdAction::Help},
      {"&Help", "&Search for Help On...", "Search for help on a subject", ui::StdAction::Help},
      {"&Help", "&How to Use Help", "Provides general instructions on using help", ui::StdAction::Help},
  };
  start_frame();
  const ui::WindowView frame = wait_frame();
  std::vector<ui::StdAction> actions;
  std::vector<std::string> texts;  // menu, text and tip, in UTF-8
  // Flattens the menu bar in order. Each entry's menu, text and tip are joined by \x1f, so one
  // EXPECT shows all three when they differ.
  for (const ui::MenuSpec& menu : frame.spec->menubar)
    for (const ui::MenuSpec& item : menu.items) {
      texts.push_back(vel::cp1250_to_utf8(menu.text) + "\x1f" + vel::cp1250_to_utf8(item.text) + "\x1f" +
                      vel::cp1250_to_utf8(item.tip));
      actions.push_back(item.action);
    }
  // ASSERT, so the indexing into expected below stays in range.
  ASSERT_EQ(texts.size(), std::size(expected));
  for (size_t i = 0; i < texts.size(); ++i) {
    const Item& e = expected[i];
    EXPECT_EQ(texts[i], std::string(e.menu) + "\x1f" + e.text + "\x1f" + e.tip) << "entry " << i;
    EXPECT_EQ(actions[i], e.action) << e.text;
  }
  // Checked on its own, because a menu with no items would leave no trace in the flattened list.
  std::vector<std::string> titles;
  for (const ui::MenuSpec& menu : frame.spec->menubar) titles.push_back(vel::cp1250_to_utf8(menu.text));
  EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Edit", "Maticni podaci", "Pregledi", "&Window",
                                              "&Help"}));
}

TEST_F(MainFrame, ToolbarHasTheThirteenBrowseButtons) {
  struct Tool {
    int id;
    const char* icon;
    const char* tip;
  };
  const Tool expected[] = {
      {3001, "WAVCRFIRST.ICO", "Go to the First Page"}, {3002, "WAVCRPRIOR.ICO", "Go to the Prior Page"},
      {3003, "WAVCRUP.ICO", "Go to the Prior Record"},  {3004, "WAFIND.ICO", "Locate record"},
      {3005, "WAVCRDOWN.ICO", "Go to the Next Record"}, {3006, "WAVCRNEXT.ICO", "Go to the Next Page"},
      {3007, "WAVCRLAST.ICO", "Go to the Last Page"},   {3008, "WAMARK.ICO", "Select This Record"},
      {3009, "WAINSERT.ICO", "Insert a New Record"},    {3010, "WACHANGE.ICO", "Edit This Record"},
      {3011, "WADELETE.ICO", "Delete This Record"},     {3012, "WADITTO.ICO", "Previous value"},
      {3013, "WAVCRHELP.ICO", "Get Help"},
  };
  start_frame();
  const ui::WindowView frame = wait_frame();
  ASSERT_EQ(frame.spec->toolbar.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const ui::ControlSpec& b = frame.spec->toolbar[i];
    EXPECT_EQ(b.id, expected[i].id);
    EXPECT_EQ(b.icon, expected[i].icon);
    EXPECT_EQ(b.tip, expected[i].tip);
    // Each button needs text as well, since that text is drawn when its icon file cannot be found.
    EXPECT_FALSE(b.text.empty()) << b.icon << ": drawn as text when the icon is missing";
  }
}

TEST_F(MainFrame, EachChoiceStartsAnotherChildOnAThreadOfItsOwn) {
  set_procedure("UnosUsnihMarkica", TestChild);
  start_frame();
  wait_frame();
  // The same entry is chosen twice. Each choice must start its own child, not bring up the first
  // one.
  choose(kMenuUsneMarkice);
  choose(kMenuUsneMarkice);
  ASSERT_TRUE(front.wait([&] { return views_of("Test child").size() == 2; }));
  std::vector<ui::WindowView> children;
  {
    // Copied under front.mu, so the checks below read a snapshot while the front may still be
    // recording.
    std::lock_guard<std::mutex> lock(front.mu);
    children = views_of("Test child");
  }
  EXPECT_EQ(children[0].spec->kind, ui::WindowKind::MdiChild);
  EXPECT_NE(children[0].thread, children[1].thread);
  EXPECT_NE(children[0].thread, frame_thread);
  EXPECT_NE(children[1].thread, frame_thread);
  EXPECT_NE(children[0].id, children[1].id);
  // Closing the frame closes both children before the frame's own window goes.
  const uint64_t frame_id = wait_frame().id;
  close_frame();
  std::lock_guard<std::mutex> lock(front.mu);
  // Returns the position of id in the order of closing. Comparing two such iterators with <
  // compares when the windows closed.
  auto at = [&](uint64_t id) { return std::find(front.closed.begin(), front.closed.end(), id); };
  // A child that never closed would give end(), which lies after the frame's position, so the
  // EXPECT_LT checks below would fail.
  ASSERT_NE(at(frame_id), front.closed.end());
  EXPECT_LT(at(children[0].id), at(frame_id));
  EXPECT_LT(at(children[1].id), at(frame_id));
}

TEST_F(MainFrame, ToolbarPressGoesToTheActiveChildOnly) {
  set_procedure("SpisakUsnihMarkica", TestChild);
  start_frame();
  const ui::WindowView frame = wait_frame();
  choose(kMenuSpisakUM);
  ASSERT_TRUE(front.wait([&] { return front.view("Test child") != nullptr; }));
  ui::WindowView child;
  {
    std::lock_guard<std::mutex> lock(front.mu);
    child = *front.view("Test child");
  }
  // The active window is set through the ui layer on the child's thread, as a click on the child
  // would.
  ui::set_active_window(child.id, child.thread);
  choose(kToolNextRecord);
  ASSERT_TRUE(front.wait([&] { return child_got(kToolNextRecord); }));
  // The frame itself active: the press stays in the frame.
  // The active window is read when the frame handles the press, so the test waits
  // for a message the frame shows after it before the child is made active again.
  ui::set_active_window(frame.id, frame.thread);
  // The press is posted while the frame is active, so the frame must keep it.
  choose(kToolNextPage);
  // Posted after the press and handled after it. The message it raises marks the point where the
  // press has already been dealt with.
  choose(kMenuEvidencijaUM);  // no procedure: message 30
  ASSERT_TRUE(front.wait([&] { return !front.messages.empty(); }));
  ui::set_active_window(child.id, child.thread);
  choose(kToolLast);
  ASSERT_TRUE(front.wait([&] { return child_got(kToolLast); }));
  // Checked after kToolLast arrived, so a forwarded kToolNextPage would already be in the log.
  EXPECT_FALSE(child_got(kToolNextPage));
}

TEST_F(MainFrame, EntriesWithoutTheirProcedureShowMessage30) {
  // The procedures not written yet (the copies dialog and the module's stand-in
  // answer for themselves).
  const std::pair<int, const char*> entries[] = {
      {kMenuEvidencijaUM, "EvidencijaUM"},
      {kMenuSpisakUM, "SpisakUsnihMarkica"},
  };
  // Precondition: the test relies on these names having no registered procedure.
  for (const auto& [id, name] : entries) EXPECT_EQ(find_procedure(name), nullptr) << name;
  start_frame();
  wait_frame();
  for (const auto& [id, name] : entries) {
    SCOPED_TRACE(name);
    // The count is read under the lock before choosing. The wait then asks for exactly one more
    // message.
    size_t before;
    {
      std::lock_guard<std::mutex> lock(front.mu);
      before = front.messages.size();
    }
    choose(id);
    ASSERT_TRUE(front.wait([&] { return front.messages.size() == before + 1; }));
    std::lock_guard<std::mutex> lock(front.mu);
    EXPECT_EQ(front.messages.back().text, GlobalErrors.MESSAGETEXT(bransk::kMsgProcedureNotAvailable, name));
    // The message caption is the frame procedure's name, "Main".
    EXPECT_EQ(front.messages.back().caption, "Main");
  }
  // "Komitenti" does nothing: no message before the next entry's.
  size_t before;
  {
    std::lock_guard<std::mutex> lock(front.mu);
    before = front.messages.size();
  }
  choose(kMenuKomitenti);
  choose(kMenuEvidencijaUM);
  // The wait asks for at least one more, and the next line demands exactly one. A message from the
  // first choice would show up as a second one.
  ASSERT_TRUE(front.wait([&] { return front.messages.size() >= before + 1; }));
  std::lock_guard<std::mutex> lock(front.mu);
  EXPECT_EQ(front.messages.size(), before + 1);
  EXPECT_EQ(front.messages.back().text, GlobalErrors.MESSAGETEXT(bransk::kMsgProcedureNotAvailable, "EvidencijaUM"));
}

TEST_F(MainFrame, SplashShowsAndTheFirstChoiceClosesIt) {
  start_frame();
  wait_frame();
  ui::WindowView splash;
  ASSERT_TRUE(front.wait([&] {
    // The splash is recognised by being frameless with a 300 timer, not by its caption.
    for (const ui::WindowView& v : front.views)
      if (v.spec && v.spec->frameless && v.spec->timer == 300) {
        splash = v;
        return true;
      }
    return false;
  }));
  EXPECT_NE(splash.thread, frame_thread);
  // Any first choice closes the splash. This one opens no window and shows no message.
  choose(kMenuKomitenti);
  EXPECT_TRUE(front.wait([&] { return front.is_closed(splash.id); }));
}

TEST_F(MainFrame, ExitClosesTheFrameAndMainReturns) {
  start_frame();
  wait_frame();
  choose(kMenuExit);
  // frame_done() reports that Main has returned on the frame thread.
  EXPECT_TRUE(front.wait([&] { return frame_done(); }));
}

TEST_F(MainFrame, CancelledLoginNeverOpensTheFrame) {
  StandInLogin::response = bransk::kRequestCancelled;
  start_frame();
  ASSERT_TRUE(front.wait([&] { return frame_done(); }));
  std::lock_guard<std::mutex> lock(front.mu);
  // The cancelled login opens no window at all, not even the connection picture.
  EXPECT_TRUE(front.views.empty()) << "no window at all, not even the connection picture";
  EXPECT_TRUE(front.messages.empty());
}

TEST_F(MainFrame, ConnectionThatFailsIsShownAndTheFrameStaysShut) {
  // A path inside a folder that does not exist, so neither the database nor the VUUM table can be
  // opened.
  StandInLogin::database = "no_such_dir/ABC_2024.db";  // no database, no VUUM
  start_frame();
  ASSERT_TRUE(front.wait([&] { return frame_done(); }));
  std::lock_guard<std::mutex> lock(front.mu);
  // Exactly one message: the failed connection is reported once and nothing else follows.
  EXPECT_EQ(front.messages.size(), 1u);
  for (const ui::WindowView& v : front.views)
    EXPECT_NE(v.spec->kind, ui::WindowKind::Application) << "the frame opened without its connection";
}

TEST_F(MainFrame, PlaceOffTheDesktopIsPulledBackOntoIt) {
  // headless desktop: 585 x 410 dialog units
  ASSERT_EQ(INIMgr.UPDATE("Main", "Position", "900,700,560,360"), 0);
  start_frame();
  const ui::WindowView frame = wait_frame();
  EXPECT_TRUE(front.wait([&] {
    for (const ui::WindowUpdate& u : front.updates)
      if (u.id == frame.id && u.geometry_changed && u.at.x == 25 && u.at.y == 50) return true;
    return false;
  })) << "the frame was not moved onto the desktop";
}

}  // namespace
}  // namespace zok::test
