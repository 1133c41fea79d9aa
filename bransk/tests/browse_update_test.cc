// The browse's update buttons through a real form (a WINDOWMANAGER over NOTP), the
// look-up's Select, and the frame's toolbar, on SQLite and PostgreSQL.
#include <gtest/gtest.h>

#include <functional>

#include "bransk/file_manager.h"
#include "bransk/globals.h"
#include "bransk/relation_manager.h"
#include "bransk/tables.h"
#include "bransk/tests/browse_fixture.h"
#include "bransk/tests/rows.h"
#include "bransk/toolbar_class.h"
#include "bransk/window_manager.h"
#include "runtime/ui/events.h"
#include "runtime/ui/input.h"

namespace bransk::test {
namespace {

namespace ui = vel::ui;
namespace ev = vel::ui::ev;
namespace key = vel::ui::key;

// Shared by every form in this test program. Its error handler is set to the fixture's errors in
// SetUp and cleared in TearDown, because those errors do not outlive the test.
FILEMANAGER Access_NOTP(NOTP);
RELATIONMANAGER Relate_NOTP(Access_NOTP);

// Control numbers of the note form.
enum { kBroj = 1, kOpis, kOk = 11, kCancel = 12 };

// The note form: number and description; `script` plays the user when it opens.
class UpdateNote : public WINDOWMANAGER {
 public:
  UpdateNote(ERRORCLASS* e, std::function<void(uint64_t)> script)
      : WINDOWMANAGER("UpdateNote", e, nullptr), script_(std::move(script)) {}
  // Opens NOTP through the relation manager and registers Access_NOTP as the file the form
  // updates. The entries are bound straight to NOTP's record buffer, so typed text lands in the
  // record that is written back.
  Level INIT() override {
    if (Level l = WINDOWMANAGER::INIT(); l != Level::Benign) return l;
    if (OPENFILE(Relate_NOTP) != 0) return Level::Fatal;
    ADDUPDATEFILE(Access_NOTP);
    SETOKCONTROL(kOk);
    SETCANCELCONTROL(kCancel);
    ui::WindowSpec s;
    s.caption = "Form NOTP";
    ui::ControlSpec broj{ui::ControlType::Entry, kBroj};
    broj.use = {vel::Type::Long, &NOTP->broj, 4, 0};
    broj.picture = "@n05";
    ui::ControlSpec opis{ui::ControlType::Entry, kOpis};
    opis.use = {vel::Type::CString, NOTP->opis, sizeof NOTP->opis, 0};
    opis.picture = "@s30";
    s.controls = {broj, opis, ui::ControlSpec{ui::ControlType::Button, kOk, "OK"},
                  ui::ControlSpec{ui::ControlType::Button, kCancel, "&Cancel"}};
    return OPEN(s);
  }
  // An inserted note starts with warehouse 001 and customer 00003. Its book is not set here, so
  // the book the insert test finds comes from the browse's range.
  void PRIMEFIELDS() override {
    put(NOTP->siframag, "001");
    put(NOTP->analitika, "00003");
  }
  // The script runs on OpenWindow, so its input is queued to the form's own loop before the base
  // handles the event.
  Level TAKEEVENT() override {
    if (window()->event() == ev::OpenWindow && script_) script_(window()->id());
    return WINDOWMANAGER::TAKEEVENT();
  }

 private:
  std::function<void(uint64_t)> script_;
};

class BrowseUpdateTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Access_NOTP.SETERRORS(&errors);
    // Each update button runs a fresh form. The lambda captures this, so it uses whatever script
    // the test has set by the time the button is pressed.
    brw.SETUPDATE([this] { UpdateNote(&errors, script).RUN(); }, kInsert, kChange, kDelete);
  }
  void TearDown() override {
    Access_NOTP.SETERRORS(nullptr);
    BrowseTest::TearDown();
  }
  void keys_down(int n) {
    for (int i = 0; i < n; ++i) ui::input_key(window->id(), key::Down, kList);
    pump();
  }
  void press(int control) {
    ui::input_press(window->id(), control);
    pump();
  }
  std::string description_of(int broj) {
    // Reads the server directly over a new connection, bypassing the table's buffers; returns
    // "(none)" when the row is gone.
    auto rows = RawDb(backend()).rows("SELECT OPIS FROM NOTP WHERE BROJ=" + std::to_string(broj));
    return rows.empty() ? "(none)" : rows[0];
  }
  std::function<void(uint64_t)> script;
};

// Down from 500 selects 501 at some screen row. After Change, that same row must still hold 501,
// now with the new description stored on the server.
TEST_P(BrowseUpdateTest, ChangeRefreshesTheRowAndKeepsTheSelection) {
  brw.LOCATE("500");
  ui::input_key(window->id(), key::Down, kList);
  pump();
  ASSERT_EQ(selected(), 501);
  const int64_t at = brw.SELECTED();
  script = [](uint64_t w) {
    ui::input_focus(w, kOpis);
    ui::input_text(w, kOpis, "Promenjen");
    ui::input_press(w, kOk);
  };
  press(kChange);
  EXPECT_EQ(GLOBALRESPONSE(), kRequestCompleted);
  EXPECT_EQ(description_of(501), "Promenjen");
  EXPECT_EQ(selected(), 501);
  EXPECT_EQ(brw.SELECTED(), at);  // the same place on the screen
  EXPECT_EQ(vel::clipped(brw.CELL(static_cast<int>(at), 5)), "Promenjen");
}

// Enter on the list opens the Change form for the selected note.
TEST_P(BrowseUpdateTest, EnterOnTheListIsChange) {
  brw.LOCATE("42");
  script = [](uint64_t w) {
    ui::input_focus(w, kOpis);
    ui::input_text(w, kOpis, "Enter");
    ui::input_press(w, kOk);
  };
  ui::input_key(window->id(), key::Enter, kList);
  pump();
  EXPECT_EQ(description_of(42), "Enter");
  EXPECT_EQ(selected(), 42);
}

// A double click on a row is Change, also when the column auto-size has made it an
// alert key of the list; in the header it changes nothing.
TEST_P(BrowseUpdateTest, DoubleClickOnARowIsChange) {
  struct Case {
    const char* name;
    bool alert;
    int zone;
    bool changes;
  };
  const Case cases[] = {{"plain list, row", false, ui::Input::kZoneRows, true},
                        {"auto-size alert, row", true, ui::Input::kZoneRows, true},
                        {"auto-size alert, header", true, ui::Input::kZoneHeader, false}};
  // Each case locates its own note (11, 12, 13), so an earlier change cannot make a later case
  // pass. A note left unchanged keeps the "Opis n" that fill_notes wrote.
  int broj = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    brw.LOCATE(std::to_string(++broj));
    if (c.alert) window->set_alert(kList, key::MouseLeft2);
    script = [](uint64_t w) {
      ui::input_focus(w, kOpis);
      ui::input_text(w, kOpis, "Dvoklik");
      ui::input_press(w, kOk);
    };
    ui::Input click;
    click.kind = ui::Input::Kind::Mouse;
    click.control = kList;
    click.a = key::MouseLeft2;
    click.zone = c.zone;
    ui::send_input(window->id(), click);
    pump();
    EXPECT_EQ(description_of(broj), c.changes ? "Dvoklik" : "Opis " + std::to_string(broj));
  }
}

// In the book-2 order the form is given number 1300. Since 1300 % 3 == 1, the note stays in book 2
// as the highest number, so after the insert it is selected as the last row shown.
TEST_P(BrowseUpdateTest, InsertShowsTheNewRowSelectedWithTheRangeValue) {
  brw.SETSORT(3);  // book 2
  script = [](uint64_t w) {
    ui::input_focus(w, kBroj);
    ui::input_text(w, kBroj, "1300");
    ui::input_focus(w, kOpis);
    ui::input_text(w, kOpis, "Nova");
    ui::input_press(w, kOk);
  };
  press(kInsert);
  EXPECT_EQ(GLOBALRESPONSE(), kRequestCompleted);
  auto rows = RawDb(backend()).rows("SELECT KNJIGA, OPIS FROM NOTP WHERE BROJ=1300");
  EXPECT_EQ(rows, (std::vector<std::string>{"2|Nova"}));  // the book from the range
  EXPECT_EQ(selected(), 1300);
  EXPECT_EQ(shown().back(), 1300);
}

TEST_P(BrowseUpdateTest, DeleteSelectsTheRowThatTookItsPlace) {
  brw.LOCATE("700");
  // The delete confirmation is answered Yes from the queued answers, and the form is then
  // confirmed with OK.
  answers.box_answers.push_back(ui::button::Yes);
  script = [](uint64_t w) { ui::input_press(w, kOk); };
  press(kDelete);
  EXPECT_EQ(description_of(700), "(none)");
  // Deleting 700 leaves 701 in its place, selected and at the top of the page.
  EXPECT_EQ(selected(), 701);
  EXPECT_EQ(shown().front(), 701);
}

TEST_P(BrowseUpdateTest, ACancelledFormChangesNothing) {
  // Three Downs select note 4. The form is cancelled after typing, so the response is cancelled
  // and neither the server nor the list changes.
  keys_down(3);
  const std::vector<int> before = shown();
  script = [](uint64_t w) {
    ui::input_focus(w, kOpis);
    ui::input_text(w, kOpis, "Ne");
    ui::input_press(w, kCancel);
  };
  press(kChange);
  EXPECT_EQ(GLOBALRESPONSE(), kRequestCancelled);
  EXPECT_EQ(description_of(4), "Opis 4");
  EXPECT_EQ(shown(), before);
  EXPECT_EQ(selected(), 4);
}

TEST_P(BrowseUpdateTest, AnEmptyListOffersNothingToChange) {
  // No note has a number above 99999. With the list empty, neither Change nor Delete may open the
  // form; the script would cancel rather than hang if one did.
  ASSERT_EQ(brw.SETQUERY("NOTP:BROJ > 99999"), 0);
  EXPECT_TRUE(brw.EMPTY());
  bool ran = false;
  script = [&ran](uint64_t w) {
    ran = true;
    ui::input_press(w, kCancel);
  };
  press(kChange);
  press(kDelete);
  EXPECT_FALSE(ran);
}

// The toolbar posts its buttons as Accepted events to the child's thread.
TEST_P(BrowseUpdateTest, ToolbarButtonsScrollAndUpdate) {
  TOOLBARCLASS toolbar;
  toolbar.INIT(brw);
  // Posts the button as an Accepted event followed by a sentinel, then runs the loop. The toolbar
  // takes its own events first and the rest go to the browse.
  auto tool = [&](int button) {
    window->post(ev::Accepted, button);
    constexpr int kDone = ui::ev::User + 78;
    window->post(kDone);
    while (window->accept() && window->event() != kDone)
      if (!toolbar.TAKEEVENT(*window)) brw.TAKEEVENT();
  };
  // Next page moves from 1..10 to 11..20. Next record then gives 12, last gives 1200, prior page
  // ends at 1190 and first gives 1, so Change works on note 1.
  tool(TOOLBARCLASS::kNextPage);
  EXPECT_EQ(shown().front(), 11);
  tool(TOOLBARCLASS::kNextRecord);
  EXPECT_EQ(selected(), 12);
  tool(TOOLBARCLASS::kLast);
  EXPECT_EQ(selected(), kNotes);
  tool(TOOLBARCLASS::kPriorPage);
  EXPECT_EQ(shown().back(), kNotes - 10);
  tool(TOOLBARCLASS::kFirst);
  EXPECT_EQ(selected(), 1);
  script = [](uint64_t w) {
    ui::input_focus(w, kOpis);
    ui::input_text(w, kOpis, "Traka");
    ui::input_press(w, kOk);
  };
  tool(TOOLBARCLASS::kChange);
  EXPECT_EQ(description_of(1), "Traka");
  // The browse does not take the previous-value button, so TAKETOOLBAR reports false.
  EXPECT_FALSE(toolbar.TAKETOOLBAR(*window, TOOLBARCLASS::kPreviousValue));
}

// A look-up: Select (and Enter) take the row and complete the caller's request.
class PickNote : public WINDOWMANAGER {
 public:
  // No error class and no parent are passed to the base.
  PickNote() : WINDOWMANAGER("PickNote", nullptr, nullptr) {}
  Level INIT() override;
  Level TAKEEVENT() override;
  // The browse is killed before the base closes the window the browse was initialised over.
  Level KILL() override {
    brw.KILL();
    return WINDOWMANAGER::KILL();
  }
  BROWSECLASS brw;
  std::unique_ptr<vel::files::View> view;
  VIEWMANAGER vm;
  std::function<void(uint64_t)> script;
};

// The window is opened first because the browse is initialised over window(). SETSELECT gets
// button 6 and whether the caller's request is kSelectRecord.
Level PickNote::INIT() {
  if (Level l = WINDOWMANAGER::INIT(); l != Level::Benign) return l;
  ui::WindowSpec s;
  s.caption = "Izbor";
  ui::ControlSpec list{ui::ControlType::List, 1};
  list.format = "20R~Broj~@n05@";
  s.controls = {list, ui::ControlSpec{ui::ControlType::Button, 6, "&Select"}};
  if (Level l = OPEN(s); l != Level::Benign) return l;
  view = std::make_unique<vel::files::View>("IZBOR", NOTP);
  vm.INIT(*view);
  brw.INIT(*window(), 1, vm, this);
  brw.ADDFIELD(NOTP, "NOTP:BROJ");
  brw.ADDSORTORDER(NOTP, NOTP.key("PO_BROJU"));
  brw.SETSELECT(6, request() == kSelectRecord);
  return brw.OPEN() == 0 ? Level::Benign : Level::Fatal;
}

// The browse sees each event first; the base handles only what the browse did not take.
Level PickNote::TAKEEVENT() {
  if (window()->event() == ev::OpenWindow && script) script(window()->id());
  if (brw.TAKEEVENT()) return Level::Benign;
  return WINDOWMANAGER::TAKEEVENT();
}

TEST_P(BrowseUpdateTest, SelectInALookUpTakesTheRowAndCompletes) {
  struct Case {
    const char* name;
    int keys_down;
    std::function<void(uint64_t)> finish;
    int response, broj;
  };
  // Two Downs from note 1 select 3, and four select 5. The close box cancels, and a broj of -1
  // skips the number check.
  const Case cases[] = {
      {"Select button", 2, [](uint64_t w) { ui::input_press(w, 6); }, kRequestCompleted, 3},
      {"Enter on the list", 4, [](uint64_t w) { ui::input_key(w, key::Enter, 1); }, kRequestCompleted, 5},
      {"close box", 1, [](uint64_t w) {
         ui::Input close;
         close.kind = ui::Input::Kind::Close;
         ui::send_input(w, close);
       }, kRequestCancelled, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // NOTP's number is set to -1 before each run so a row left by an earlier case cannot pass.
    // GLOBALREQUEST is set so the look-up runs as a selection.
    NOTP.clear();
    NOTP->broj = -1;
    GLOBALREQUEST() = kSelectRecord;
    PickNote pick;
    pick.script = [&c](uint64_t w) {
      for (int i = 0; i < c.keys_down; ++i) ui::input_key(w, key::Down, 1);
      c.finish(w);
    };
    // RUN returns the response; on completion the chosen note is left in NOTP's record buffer.
    EXPECT_EQ(pick.RUN(), c.response);
    if (c.broj > 0) EXPECT_EQ(NOTP->broj, c.broj);
  }
}

BRANSK_BACKEND_TESTS(BrowseUpdateTest);

}  // namespace
}  // namespace bransk::test
