// The splash closes on the first of a click, a double click, losing the focus; it
// shows the product word, the logo and the COPYRIGHT line.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "app/splash.h"
#include "app/tests/frame_fixture.h"
#include "bransk/globals.h"
#include "runtime/core/thread.h"
#include "runtime/ui/events.h"
#include "runtime/ui/input.h"

namespace zok::test {
namespace {

namespace ui = vel::ui;

// Sends every window of the test to a RecordingFront, and detaches it afterwards so later tests do
// not record into it.
class Splash : public ::testing::Test {
 protected:
  void SetUp() override { ui::set_front(&front); }
  void TearDown() override { ui::set_front(nullptr); }
  RecordingFront front;
};

TEST_F(Splash, ClosesOnAClickOrWhenItLosesTheFocus) {
  struct Case {
    const char* what;
    ui::Input in;
  };
  auto mouse = [](int key) {
    ui::Input in;
    in.kind = ui::Input::Kind::Mouse;
    in.control = 4;  // the product word
    in.a = key;
    return in;
  };
  // An Activate input with a set to 0 is the splash losing the focus.
  ui::Input inactive;
  inactive.kind = ui::Input::Kind::Activate;
  inactive.a = 0;
  const Case cases[] = {{"left click", mouse(ui::key::MouseLeft)},
                        {"right click", mouse(ui::key::MouseRight)},
                        {"double click", mouse(ui::key::MouseLeft2)},
                        {"focus lost", inactive}};
  bransk::set_global(bransk::COPYRIGHT, "ZOK (c) test");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto done = std::make_shared<std::atomic<bool>>(false);
    RecordingFront* f = &front;
    // OrdaSplash blocks until the splash closes, so it runs on its own thread. The shared pointer
    // keeps done alive even if an assertion ends this iteration first, and notify wakes the waits
    // below.
    ASSERT_NE(vel::start_thread([done, f] {
                OrdaSplash();
                *done = true;
                f->notify();
              }),
              0);
    ui::WindowView view;
    // Takes the last view not yet closed, so each case sends its input to its own splash and not
    // to the previous case's.
    ASSERT_TRUE(front.wait([&] {
      for (const ui::WindowView& v : front.views)
        if (!front.is_closed(v.id)) view = v;
      return view.id != 0;
    }));
    ASSERT_TRUE(ui::send_input(view.id, c.in));
    // 2.5 s is under the splash's 3 s timer, so passing shows the input closed it. The second wait
    // still lets the thread end before the next case.
    EXPECT_TRUE(front.wait([&] { return done->load(); }, 2500)) << "still up (its own timer is 3 s)";
    ASSERT_TRUE(front.wait([&] { return done->load(); }));
    EXPECT_TRUE(view.spec->frameless);
    std::string texts;
    for (const ui::ControlState& s : view.controls) texts += s.text + "|";
    EXPECT_NE(texts.find("ZOK|"), std::string::npos) << texts;
    EXPECT_NE(texts.find("LogoOrda.bmp"), std::string::npos) << texts;
    EXPECT_NE(texts.find("ZOK (c) test"), std::string::npos) << texts;
  }
}

}  // namespace
}  // namespace zok::test
