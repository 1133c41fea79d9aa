// The window procedure skeleton, driven headless: a form over the ear-tag table on the
// real back ends, as the ear-tag form of the main program is written with it.
#include <gtest/gtest.h>

#include <functional>

#include "bransk/globals.h"
#include "bransk/tables.h"
#include "bransk/tests/backend.h"
#include "bransk/tests/rows.h"
#include "bransk/tests/temp_dir.h"
#include "bransk/tests/ui_answers.h"
#include "bransk/window_manager.h"
#include "runtime/core/date.h"
#include "runtime/core/ini.h"
#include "runtime/core/text.h"

namespace bransk::test {
namespace {

namespace ui = vel::ui;
namespace ev = vel::ui::ev;
using Rows = std::vector<std::string>;

// Namespace-scope managers over VUUM and VUREK, shared by every test: the form opens Relate_VUUM
// and writes through Access_VUUM, and the fixture attaches its error class to both accessors in
// SetUp and detaches it in TearDown.
FILEMANAGER Access_VUUM(VUUM), Access_VUREK(VUREK);
RELATIONMANAGER Relate_VUUM(Access_VUUM), Relate_VUREK(Access_VUREK);

// TAKECOMPLETED writes this day into each tag a form saves, so saved rows show day() while rows
// from add_tag show 0.
const int32_t kDay = vel::make_date(3, 2, 2024);
// The control ids through which scripts type and press: the four entries are 1 to 4, and OK and
// Cancel are 11 and 12.
enum { kUm = 1, kPrevoznik, kBrojI, kHid, kOk = 11, kCancel = 12 };

// The entry is bound directly to the record buffer's CSTRING field and its size, so what the user
// types lands in the VUUM buffer.
ui::ControlSpec entry(int id, char* field, uint32_t size, const char* picture) {
  ui::ControlSpec c{ui::ControlType::Entry, id};
  c.use = {vel::Type::CString, field, size, 0};
  c.picture = picture;
  return c;
}

// The ear-tag form: four entries, OK and Cancel; the carrier primed for a new tag, the
// note's date set before the write, field history on the carrier and the delivery
// number. `script` plays the user when the window opens.
class UpdateTag : public WINDOWMANAGER {
 public:
  // The script is kept and played once, when the window's OpenWindow event is taken.
  UpdateTag(ERRORCLASS* e, INICLASS* ini, std::function<void(UpdateTag&)> script)
      : WINDOWMANAGER("UpdateTag", e, ini), script_(std::move(script)) {}

  // The base INIT runs first, and any level other than Benign is returned as it is. A table that
  // cannot be opened returns Fatal before any control is registered or the window is opened.
  Level INIT() override {
    if (Level l = WINDOWMANAGER::INIT(); l != Level::Benign) return l;
    if (OPENFILE(Relate_VUUM) != 0) return Level::Fatal;
    ADDUPDATEFILE(Access_VUUM);
    SETOKCONTROL(kOk);
    SETCANCELCONTROL(kCancel);
    // Only the carrier and the delivery number have history; the history test checks that Ctrl+H
    // in kHid recalls nothing.
    ADDHISTORYFIELD(kPrevoznik);
    ADDHISTORYFIELD(kBrojI);
    ui::WindowSpec s;
    s.caption = "Form VUUM";
    s.controls = {entry(kUm, VUUM->um, sizeof VUUM->um, "@s19"),
                  entry(kPrevoznik, VUUM->prevoznik, sizeof VUUM->prevoznik, "@s59"),
                  entry(kBrojI, VUUM->broj_i, sizeof VUUM->broj_i, "@s19"),
                  entry(kHid, VUUM->hid, sizeof VUUM->hid, "@s19"),
                  ui::ControlSpec{ui::ControlType::Button, kOk, "OK"},
                  ui::ControlSpec{ui::ControlType::Button, kCancel, "&Cancel"}};
    return OPEN(s);
  }
  // Fills the carrier of a new tag; the insert test finds this text in the entry when the window
  // opens.
  void PRIMEFIELDS() override { put(VUUM->prevoznik, "Kafilerija,Novi Sad"); }
  // The date is set before the base call, which completes the write, so the date reaches the
  // stored row.
  Level TAKECOMPLETED() override {
    VUUM->datum = kDay;  // the note's date goes with the tag
    return WINDOWMANAGER::TAKECOMPLETED();
  }
  // For each event, the script runs first (only at OpenWindow), then `react`, then the base
  // handling.
  Level TAKEEVENT() override {
    if (window()->event() == ev::OpenWindow && script_) script_(*this);
    if (react) react(*this);
    return WINDOWMANAGER::TAKEEVENT();
  }
  std::function<void(UpdateTag&)> react;  // at every event, after the script

 private:
  std::function<void(UpdateTag&)> script_;
};

class WindowManagerTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The INI file lives in the test's temporary directory, where the window keeps its position.
    ini.INIT(dir / "zok.INI");
    errors.INIT(&status);
    Access_VUUM.SETERRORS(&errors);
    Access_VUREK.SETERRORS(&errors);
  }
  // The accessors are globals that outlive the fixture's ERRORCLASS, so they are detached before
  // it is destroyed.
  void TearDown() override {
    Access_VUUM.SETERRORS(nullptr);
    Access_VUREK.SETERRORS(nullptr);
    BackendTest::TearDown();
  }
  // Runs the form for a request over the buffer as it stands.
  int run(int request, std::function<void(UpdateTag&)> script,
          std::function<void(UpdateTag&)> react = nullptr) {
    // The request is set before the form is built, and the response is reset so that the check
    // afterwards sees only this run's answer.
    GLOBALREQUEST() = static_cast<uint8_t>(request);
    GLOBALRESPONSE() = 0;
    // The form lives only for this call, so each run opens and closes a fresh window.
    UpdateTag form(&errors, &ini, std::move(script));
    form.react = std::move(react);
    return form.RUN();
  }
  // Written through the table directly, with note 5, no date and no delivery number, which gives
  // the stored row "5|0|RS1|Prvi|".
  void add_tag(const char* um, const char* prevoznik) {
    VUUM.clear();
    VUUM->broj = 5;
    put(VUUM->um, um);
    put(VUUM->prevoznik, prevoznik);
    ASSERT_EQ(VUUM.add(), 0) << Vel$FILEERRORMSG();
  }
  // Reads the server, not the buffer, so a cancelled form's edits cannot show up here; ordering by
  // tag makes the row order fixed.
  Rows stored() {
    return RawDb(backend()).rows("SELECT BROJ, DATUM, UM, PREVOZNIK, BROJ_I FROM VUUM ORDER BY UM");
  }
  // The raw rows show the date as its integer, so the expected rows compare against that number in
  // text.
  std::string day() const { return std::to_string(kDay); }

  // dir is declared before ini, so the INI file's folder exists when SetUp names it and is removed
  // only after ini is gone; answers is set up before any form shows a box.
  UiAnswers answers;
  TempDir dir;
  INICLASS ini;
  ERRORSTATUSCLASS status;
  ERRORCLASS errors;
};

// The number 5 comes from the buffer, the carrier from PRIMEFIELDS, and the tag and delivery
// number are typed, giving "5|day|RS100|Kafilerija,Novi Sad|77". The procedure name is set only
// while the form runs, and the position is saved on close.
TEST_P(WindowManagerTest, InsertPrimesWritesAndCompletes) {
  VUUM.clear();
  VUUM->broj = 5;  // from the browse's range
  std::string name_while_open;
  int rc = run(kInsertRecord, [&](UpdateTag& f) {
    name_while_open = errors.GETPROCEDURENAME();
    EXPECT_EQ(f.window()->prop(kPrevoznik, ui::Prop::Text), "Kafilerija,Novi Sad");
    ui::input_text(f.window()->id(), kUm, "RS100");
    ui::input_text(f.window()->id(), kBrojI, "77");
    ui::input_press(f.window()->id(), kOk);
  });
  EXPECT_EQ(rc, kRequestCompleted);
  EXPECT_EQ(GLOBALRESPONSE(), kRequestCompleted);
  EXPECT_EQ(name_while_open, "UpdateTag");
  EXPECT_EQ(errors.GETPROCEDURENAME(), "");
  EXPECT_EQ(stored(), (Rows{"5|" + day() + "|RS100|Kafilerija,Novi Sad|77"}));
  EXPECT_NE(vel::get_ini("UpdateTag", "Position", "", ini.file()), "");
  EXPECT_TRUE(answers.boxes.empty());
}

// In both ways of leaving, the Tab puts "Izmenjen" into the buffer first; the cancel must still
// give back "Prvi" and write nothing.
TEST_P(WindowManagerTest, CancelAndCloseGiveTheRecordBack) {
  struct Case {
    const char* how;
    std::function<void(uint64_t)> leave;
  } cases[] = {
      {"Cancel", [](uint64_t w) { ui::input_press(w, kCancel); }},
      {"close box",
       [](uint64_t w) {
         ui::Input close;
         close.kind = ui::Input::Kind::Close;
         ui::send_input(w, close);
       }},
  };
  add_tag("RS1", "Prvi");
  for (const Case& c : cases) {
    // Fetched again for each case so that the form starts from the stored row.
    put(VUUM->um, "RS1");
    ASSERT_EQ(VUUM.get(VUUM.key("PO_UM")), 0);
    int rc = run(kChangeRecord, [&](UpdateTag& f) {
      ui::input_text(f.window()->id(), kPrevoznik, "Izmenjen");
      ui::input_key(f.window()->id(), ui::key::Tab);  // the entry's variable changes
      c.leave(f.window()->id());
    });
    EXPECT_EQ(rc, kRequestCancelled) << c.how;
    EXPECT_EQ(text(VUUM->prevoznik), "Prvi") << c.how;  // the buffer as it came
    EXPECT_EQ(stored(), (Rows{"5|0|RS1|Prvi|"})) << c.how;
  }
}

// The first OK hits the unique tag and shows one message box, the form stays open, and the second
// OK writes RS2. Its number is 0 because the buffer was cleared and nothing sets it.
TEST_P(WindowManagerTest, AFailedWriteKeepsTheFormOpen) {
  add_tag("RS1", "Prvi");
  VUUM.clear();
  int rc = run(kInsertRecord, [](UpdateTag& f) {
    ui::input_text(f.window()->id(), kUm, "RS1");  // taken
    ui::input_press(f.window()->id(), kOk);
    ui::input_text(f.window()->id(), kUm, "RS2");  // the user corrects it
    ui::input_press(f.window()->id(), kOk);
  });
  EXPECT_EQ(rc, kRequestCompleted);
  ASSERT_EQ(answers.boxes.size(), 1u);
  EXPECT_EQ(answers.boxes[0].caption, "UpdateTag");
  EXPECT_EQ(answers.boxes[0].lines()[0], "The record duplicates a key of VUUM that must be unique.");
  EXPECT_EQ(stored(), (Rows{"5|0|RS1|Prvi|", "0|" + day() + "|RS2|Kafilerija,Novi Sad|"}));
}

TEST_P(WindowManagerTest, DeleteAsksFirst) {
  add_tag("RS1", "Prvi");
  struct Case {
    int answer, response;
    Rows left;
  } cases[] = {{ui::button::No, kRequestCancelled, {"5|0|RS1|Prvi|"}},
               {ui::button::Yes, kRequestCompleted, {}}};
  // "No" comes first because the row must still exist for the "Yes" case to delete it.
  for (const Case& c : cases) {
    put(VUUM->um, "RS1");
    ASSERT_EQ(VUUM.get(VUUM.key("PO_UM")), 0);
    // The confirmation box takes this one answer; without one, the box's default button would
    // answer.
    answers.box_answers = {c.answer};
    int rc = run(kDeleteRecord, [](UpdateTag& f) { ui::input_press(f.window()->id(), kOk); });
    EXPECT_EQ(rc, c.response);
    EXPECT_EQ(stored(), c.left);
    EXPECT_EQ(answers.boxes.back().lines()[0],
              "Are you sure you want to delete the highlighted record?");
  }
}

// A view makes the entries read-only, Ctrl+H recalls nothing, and OK completes without writing the
// row.
TEST_P(WindowManagerTest, ViewShowsReadOnlyAndWritesNothing) {
  add_tag("RS1", "Prvi");
  bool read_only = false;
  int rc = run(kViewRecord, [&](UpdateTag& f) {
    read_only = f.window()->control(kUm)->read_only && f.window()->control(kHid)->read_only;
    ui::input_key(f.window()->id(), ui::key::CtrlH, kPrevoznik);  // no history in a view
    ui::input_press(f.window()->id(), kOk);
  });
  EXPECT_TRUE(read_only);
  EXPECT_EQ(rc, kRequestCompleted);
  EXPECT_EQ(stored(), (Rows{"5|0|RS1|Prvi|"}));
}

// The first run saves carrier "Prevoz Bačka", typed as Windows-1250 bytes because the entry holds
// the record's code page; the second run recalls it into the new tag.
TEST_P(WindowManagerTest, FieldHistoryRecallsTheLastSavedRecord) {
  VUUM.clear();
  ASSERT_EQ(run(kInsertRecord, [](UpdateTag& f) {
              ui::input_text(f.window()->id(), kUm, "RS1");
              ui::input_text(f.window()->id(), kPrevoznik, vel::utf8_to_cp1250("Prevoz Bačka"));
              ui::input_text(f.window()->id(), kBrojI, "12");
              ui::input_text(f.window()->id(), kHid, "H1");
              ui::input_press(f.window()->id(), kOk);
            }),
            kRequestCompleted);
  VUUM.clear();
  auto script = [](UpdateTag& f) {
    uint64_t w = f.window()->id();
    ui::input_text(w, kUm, "RS2");
    ui::input_key(w, ui::key::CtrlH, kPrevoznik);  // Ctrl+H in the field
    ui::input_focus(w, kBrojI);
  };
  // When the delivery-number entry is selected, posting Accepted with kPreviousValue recalls that
  // field's last saved value. The later Ctrl+H in kHid must leave the hid empty.
  auto react = [](UpdateTag& f) {
    ui::Window& w = *f.window();
    if (w.event() == ev::Selected && w.field() == kBrojI)
      w.post(ev::Accepted, WINDOWMANAGER::kPreviousValue);  // the frame's button
    if (w.accepted() == WINDOWMANAGER::kPreviousValue) {
      ui::input_key(w.id(), ui::key::CtrlH, kHid);  // not a history field
      ui::input_press(w.id(), kOk);
    }
  };
  ASSERT_EQ(run(kInsertRecord, script, react), kRequestCompleted);
  Rows rows = stored();
  ASSERT_EQ(rows.size(), 2u);
  // Rows are ordered by tag, so the second row is RS2, with the recalled carrier and delivery
  // number.
  EXPECT_EQ(rows[1], "0|" + day() + "|RS2|Prevoz Bačka|12");
  put(VUUM->um, "RS2");
  ASSERT_EQ(VUUM.get(VUUM.key("PO_UM")), 0);
  EXPECT_EQ(text(VUUM->hid), "");
}

// The stored position is applied when the window opens, and the moved one is saved on close, even
// when the form is cancelled.
TEST_P(WindowManagerTest, PlaceIsRestoredAndAFailedOpenShowsNoWindow) {
  ASSERT_EQ(ini.UPDATE("UpdateTag", "Position", "7,8,300,200"), 0);
  ui::Rect at;
  VUUM.clear();
  run(kInsertRecord, [&](UpdateTag& f) {
    at = f.window()->position(0);
    f.window()->set_position(0, 9, 10, 310, 210);  // the user moves it
    ui::input_press(f.window()->id(), kCancel);
  });
  EXPECT_EQ(at, (ui::Rect{7, 8, 300, 200}));
  EXPECT_EQ(ini.FETCH("UpdateTag", "Position"), "9,10,310,210");

  // a procedure whose table cannot be opened: the message, no window, cancelled
  struct Broken : WINDOWMANAGER {
    using WINDOWMANAGER::WINDOWMANAGER;
    bool opened = false;
    // The base INIT's level is ignored here; only the failed open of VUREK stops the procedure
    // before a window exists.
    Level INIT() override {
      WINDOWMANAGER::INIT();
      if (OPENFILE(Relate_VUREK) != 0) return Level::Fatal;
      opened = true;
      return Level::Benign;
    }
  };
  // Points VUREK at a name that was never made, so OPENFILE fails.
  ASSERT_TRUE(set_global(VUREK_DAT, "VUREK_NOT_MADE"));
  Broken b("Broken", &errors, &ini);
  EXPECT_EQ(b.RUN(), kRequestCancelled);
  EXPECT_FALSE(b.opened);
  EXPECT_EQ(b.window(), nullptr);
  // The single box is the open error, with the procedure's name as its caption.
  ASSERT_EQ(answers.boxes.size(), 1u);
  EXPECT_EQ(answers.shown()[0].rfind("Broken: Error opening VUREK.", 0), 0u);
  EXPECT_EQ(errors.GETPROCEDURENAME(), "");
  // No window opened, so no position was written for "Broken".
  EXPECT_EQ(ini.FETCH("Broken", "Position", "none"), "none");
  // Cleared so that other tests open VUREK under its usual name.
  set_global(VUREK_DAT, "");
}

// A window that is no form (request 0, no update file): OK completes, anything that
// closes it otherwise cancels.
TEST(WindowManagerPlainTest, OkCompletesOtherClosesCancel) {
  UiAnswers answers;
  struct Plain : WINDOWMANAGER {
    std::function<void(ui::Window&)> script;
    // No error class, no INI file and request 0: a window that is no form and has no table to
    // write.
    Plain() : WINDOWMANAGER("SetBrojKopija", nullptr, nullptr) {}
    Level INIT() override {
      WINDOWMANAGER::INIT();
      SETOKCONTROL(5);
      SETCANCELCONTROL(6);
      ui::WindowSpec s;
      s.controls = {ui::ControlSpec{ui::ControlType::Button, 5, "OK"},
                    ui::ControlSpec{ui::ControlType::Button, 6, "Cancel"}};
      return OPEN(s);
    }
    Level TAKEEVENT() override {
      if (window()->event() == ev::OpenWindow) script(*window());
      return WINDOWMANAGER::TAKEEVENT();
    }
  };
  struct Case {
    const char* how;
    std::function<void(ui::Window&)> script;
    int response;
  } cases[] = {
      {"OK", [](ui::Window& w) { ui::input_press(w.id(), 5); }, kRequestCompleted},
      {"Cancel", [](ui::Window& w) { ui::input_press(w.id(), 6); }, kRequestCancelled},
      {"CloseDown", [](ui::Window& w) { w.post(ev::CloseDown); }, kRequestCancelled},
      {"closed by the program", [](ui::Window& w) { w.post(ev::CloseWindow); }, kRequestCancelled},
  };
  // Of the four ways to close, only the OK button completes; each of the others cancels.
  for (const Case& c : cases) {
    GLOBALREQUEST() = 0;
    GLOBALRESPONSE() = 0;
    Plain p;
    p.script = c.script;
    EXPECT_EQ(p.RUN(), c.response) << c.how;
    EXPECT_EQ(GLOBALRESPONSE(), c.response) << c.how;
    // After RUN returns, the window is gone in every case.
    EXPECT_EQ(p.window(), nullptr) << c.how;  // closed by KILL
  }
  EXPECT_TRUE(answers.boxes.empty());
}

// Instantiates the form tests over the back ends that BackendTest provides.
BRANSK_BACKEND_TESTS(WindowManagerTest);

}  // namespace
}  // namespace bransk::test
