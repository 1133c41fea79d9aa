// The delivery-note browse over a small fixture on SQLite and PostgreSQL through the
// real driver (the back-end fixture of the family's tests): the
// books offered, each sort order within the chosen book, the query across sorts, and
// the buttons that call out with the highlighted note.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/delivery_notes.h"
#include "app/program.h"
#include "app/tests/frame_fixture.h"
#include "bransk/globals.h"
#include "bransk/tables.h"
#include "bransk/tests/backend.h"
#include "bransk/tests/ui_answers.h"
#include "runtime/core/text.h"
#include "runtime/ui/events.h"
#include "runtime/ui/input.h"

namespace zok {
namespace {

namespace ui = vel::ui;
using bransk::KOTPREM;
using bransk::Level;
using bransk::NAZIVI;
using bransk::NOTP;

// One fixture note: its number, the book it belongs to and the customer code that joins it to
// NAZIVI.
struct Note {
  int broj, knjiga;
  const char* kupac;
};
// Book 1: 5 notes, book 2: 3, book 99: 2 (never reachable). Customers out of number
// order so that the two sorts differ.
constexpr Note kNotes[] = {
    {1, 1, "00003"}, {2, 1, "00001"}, {3, 2, "00002"}, {4, 1, "00002"}, {5, 99, "00001"},
    {6, 1, "00001"}, {7, 2, "00003"}, {8, 99, "00002"}, {9, 1, "00003"}, {10, 2, "00001"},
};

// Runs once per back-end (see BRANSK_BACKEND_TESTS). Each test gets its own settings file, the
// three tables filled afresh and the note procedures cleared.
class DeliveryNotesTest : public bransk::test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Parameterised names contain '/', which would put the settings file in a subfolder that does
    // not exist.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';  // "Case/SQLite"
    ini_ = test::work_dir() + "/notes_" + name + ".INI";
    INIMgr.INIT(ini_);
    GlobalErrors.INIT(&GlobalErrorStatus);
    fill();
    // With every procedure empty, a button press ends in the message box that
    // ButtonsWithoutTheirProcedureAnswerMessage30 expects; the old set is kept so TearDown can put
    // it back.
    saved_calls_ = set_note_calls({});
  }
  void TearDown() override {
    if (notes_) {
      notes_->KILL();
      notes_.reset();
    }
    set_note_calls(saved_calls_);
    INIMgr.KILL();
    std::filesystem::remove(ini_);
    BackendTest::TearDown();
  }

  void fill() {
    // 0 means this call opened the table and must close it again; 52 means it was already open,
    // and it is left that way.
    const int kotprem_open = KOTPREM.open(0x42);  // 52: the fixture has it open
    ASSERT_TRUE(kotprem_open == 0 || kotprem_open == 52) << kotprem_open;
    for (auto [knjiga, naziv] : {std::pair{1, "Prva"}, {2, "Druga"}, {99, "Stara"}}) {
      KOTPREM.clear();
      KOTPREM->knjiga = static_cast<int16_t>(knjiga);
      vel::set_cstring_field(KOTPREM->nazivknjige, sizeof KOTPREM->nazivknjige, naziv);
      ASSERT_EQ(KOTPREM.add(), 0);
    }
    if (kotprem_open == 0) KOTPREM.close();
    const int nazivi_open = NAZIVI.open(0x42);  // 52: the fixture has it open
    ASSERT_TRUE(nazivi_open == 0 || nazivi_open == 52) << nazivi_open;
    for (auto [kupac, naziv, mesto] : {std::tuple{"00001", "Zora", "Sabac"}, {"00002", "Agro", "Novi Sad"},
                                       {"00003", "Mlin", "Uzice"}}) {
      NAZIVI.clear();
      vel::set_cstring_field(NAZIVI->analitika, sizeof NAZIVI->analitika, kupac);
      vel::set_cstring_field(NAZIVI->naziv1, sizeof NAZIVI->naziv1, naziv);
      vel::set_cstring_field(NAZIVI->sediste, sizeof NAZIVI->sediste, mesto);
      ASSERT_EQ(NAZIVI.add(), 0);
    }
    if (nazivi_open == 0) NAZIVI.close();
    const int notp_open = NOTP.open(0x42);  // 52: the fixture has it open
    ASSERT_TRUE(notp_open == 0 || notp_open == 52) << notp_open;
    for (const Note& n : kNotes) add_note(n);
    if (notp_open == 0) NOTP.close();
  }
  // The date is 80000 plus the number, so notes 1 to 10 have distinct, ascending dates; every note
  // uses store "001".
  static void add_note(const Note& n) {
    NOTP.clear();
    NOTP->broj = n.broj;
    NOTP->knjiga = static_cast<int16_t>(n.knjiga);
    NOTP->datum = 80000 + n.broj;
    vel::set_cstring_field(NOTP->siframag, sizeof NOTP->siframag, "001");
    vel::set_cstring_field(NOTP->analitika, sizeof NOTP->analitika, n.kupac);
    vel::set_cstring_field(NOTP->opis, sizeof NOTP->opis, "Opis " + std::to_string(n.broj));
    ASSERT_EQ(NOTP.add(), 0) << n.broj;
  }

  // Opens the window as the frame's thread would, without its accept loop.
  void open() {
    // Cleared so the window does not start with a request left over from an earlier test.
    bransk::GLOBALREQUEST() = 0;
    notes_ = std::make_unique<DeliveryNotes>();
    ASSERT_EQ(notes_->INIT(), Level::Benign) << answers.shown().size();
  }
  // Plays the queued input through the window's accept loop.
  void pump() {
    // A user event posted behind the queued input marks its end, so the loop stops once the input
    // has been handled instead of blocking in accept().
    constexpr int kDone = ui::ev::User + 77;
    ui::Window& w = *notes_->window();
    w.post(kDone);
    while (w.accept()) {
      if (w.event() == kDone) break;
      notes_->TAKEEVENT();
    }
  }
  void choose_book(int row) {
    ui::input_choose(notes_->window()->id(), kNoteBooks, row);
    pump();
  }
  void choose_tab(int tab) {
    ui::input_choose(notes_->window()->id(), kNoteSheet, tab);
    pump();
  }
  void press(int control) {
    ui::input_press(notes_->window()->id(), control);
    pump();
  }
  std::vector<int> shown() {
    std::vector<int> out;
    bransk::BROWSECLASS& b = notes_->browse();
    // Column 1 holds the note number; rows are counted from 1 up to ROWSSHOWN.
    for (int r = 1; r <= b.ROWSSHOWN(); ++r) out.push_back(std::stoi(b.CELL(r, 1)));
    return out;
  }
  int selected() {
    bransk::BROWSECLASS& b = notes_->browse();
    const int64_t s = b.SELECTED();
    // 0 stands for "nothing highlighted", since no note is numbered 0.
    return s > 0 ? std::stoi(b.CELL(static_cast<int>(s), 1)) : 0;
  }

  bransk::test::UiAnswers answers;
  std::unique_ptr<DeliveryNotes> notes_;
  std::string ini_;
  NoteCalls saved_calls_;
};

TEST_P(DeliveryNotesTest, OffersEveryBookBut99AndShowsNothingBeforeAChoice) {
  open();
  // Three books exist, but only two are offered because book 99 is left out, and no book is chosen
  // yet.
  EXPECT_EQ(notes_->books().ROWS(), 2);
  EXPECT_EQ(notes_->book(), 0);
  EXPECT_TRUE(shown().empty());
}

TEST_P(DeliveryNotesTest, EachSortShowsOnlyTheChosenBookInItsOrder) {
  // By customer, ties go by number. Book 1 holds 1(00003), 2(00001), 4(00002), 6(00001) and
  // 9(00003), giving 2, 6 | 4 | 1, 9.
  struct Case {
    const char* name;
    int book_row, tab;
    std::vector<int> want;
  } cases[] = {
      {"book 1 by number", 1, 1, {1, 2, 4, 6, 9}},
      {"book 1 by customer", 1, 2, {2, 6, 4, 1, 9}},
      {"book 2 by number", 2, 1, {3, 7, 10}},
      {"book 2 by customer", 2, 2, {10, 3, 7}},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    choose_book(c.book_row);
    choose_tab(c.tab);
    EXPECT_EQ(shown(), c.want);
    // Choosing a book also puts it into NOTP's buffer; the insert test depends on this.
    EXPECT_EQ(NOTP->knjiga, notes_->book());  // the choice is in the note's buffer
  }
}

TEST_P(DeliveryNotesTest, NoteOfBook99IsNeverReached) {
  open();
  for (int row = 1; row <= notes_->books().ROWS(); ++row)
    for (int tab : {1, 2}) {
      choose_book(row);
      choose_tab(tab);
      for (int broj : shown()) EXPECT_NE(broj, 5) << row << "/" << tab;
      for (int broj : shown()) EXPECT_NE(broj, 8) << row << "/" << tab;
    }
}

TEST_P(DeliveryNotesTest, QueryStaysInForceAcrossSortsAndBooks) {
  // Each step: a book row, a tab; the query (customer 00003) set once at the start.
  struct Step {
    int book_row, tab;
    std::vector<int> want;
  } steps[] = {
      {1, 1, {1, 9}}, {1, 2, {1, 9}}, {2, 2, {7}}, {2, 1, {7}}, {1, 1, {1, 9}}, {2, 1, {7}},
  };
  open();
  choose_book(1);
  // Customer 00003 has notes 1 and 9 in book 1 and note 7 in book 2. The filter is set once, and
  // every step below must keep it.
  ASSERT_TRUE(notes_->query().SETLIMIT(3, "00003"));  // "SIFRA KUPCA"
  ASSERT_EQ(notes_->browse().SETQUERY(notes_->query().GETFILTER()), 0);
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.book_row) + "/" + std::to_string(s.tab));
    choose_book(s.book_row);
    choose_tab(s.tab);
    EXPECT_EQ(shown(), s.want);
  }
}

TEST_P(DeliveryNotesTest, ASingleNoteShowsOnceInEachSort) {
  struct Case {
    int book_row, tab;
    const char* kupac;
    int want;
  } cases[] = {{2, 1, "00001", 10}, {2, 2, "00001", 10}, {2, 1, "00003", 7}, {2, 2, "00003", 7},
               {1, 1, "00002", 4}, {1, 2, "00002", 4}};
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.book_row) + "/" + std::to_string(c.tab) + "/" + c.kupac);
    // Cleared so the previous case's limit does not stay in force together with the new one.
    notes_->query().RESET();
    ASSERT_TRUE(notes_->query().SETLIMIT(3, c.kupac));
    ASSERT_EQ(notes_->browse().SETQUERY(notes_->query().GETFILTER()), 0);
    choose_book(c.book_row);
    choose_tab(c.tab);
    EXPECT_EQ(shown(), std::vector<int>{c.want});
  }
}

// Items 6 and 7 filter on the joined partner's name and town; "Zora" is customer 00001 (notes 2
// and 6), "Novi" matches "Novi Sad" of 00002 (note 4). Item 2 filters on the note number.
TEST_P(DeliveryNotesTest, QueryByCustomerNameAndTownMatchesTheJoinedPartner) {
  struct Case {
    size_t item;
    const char* value;
    std::vector<int> want;
  } cases[] = {{6, "Zora", {2, 6}}, {7, "Novi", {4}}, {2, "4", {4}}};
  open();
  choose_book(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    notes_->query().RESET();
    ASSERT_TRUE(notes_->query().SETLIMIT(c.item, c.value));
    ASSERT_EQ(notes_->browse().SETQUERY(notes_->query().GETFILTER()), 0);
    EXPECT_EQ(shown(), c.want);
  }
}

TEST_P(DeliveryNotesTest, EarTagsAndPrintRunOnTheHighlightedNoteAndKeepThePlace) {
  struct Case {
    int button;
    bool print;
  } cases[] = {{kNoteEarTags, false}, {kNotePrint, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    std::vector<int> called;
    NoteCalls calls;
    (c.print ? calls.print : calls.ear_tags) = [&] { called.push_back(NOTP->broj); };
    set_note_calls(calls);
    open();
    choose_book(1);
    // From the first row, two Downs in number order move 1 → 2 → 4.
    ui::input_key(notes_->window()->id(), ui::key::Down, kNoteList);
    ui::input_key(notes_->window()->id(), ui::key::Down, kNoteList);
    pump();
    ASSERT_EQ(selected(), 4);
    press(c.button);
    // The procedure sees note 4 in NOTP's buffer, so the button loads the highlighted row before
    // calling out.
    EXPECT_EQ(called, std::vector<int>{4});
    EXPECT_EQ(selected(), 4);
    // Each case opens its own window with its own procedures, so the window is killed and the
    // saved procedures restored before the next case.
    notes_->KILL();
    notes_.reset();
    set_note_calls(saved_calls_);
  }
}

TEST_P(DeliveryNotesTest, ButtonsWithoutTheirProcedureAnswerMessage30) {
  open();
  choose_book(1);
  // None of the three has a procedure, because SetUp cleared them all. Each press must show one
  // box that names the missing procedure, and the list must stay as it was.
  for (int button : {kNoteEarTags, kNotePrint, kNoteChange}) press(button);
  const auto shown_boxes = answers.shown();
  ASSERT_EQ(shown_boxes.size(), 3u);
  EXPECT_NE(shown_boxes[0].find("BrowseVUUM"), std::string::npos) << shown_boxes[0];
  EXPECT_NE(shown_boxes[1].find("ISPISOTPREMNICE"), std::string::npos) << shown_boxes[1];
  EXPECT_NE(shown_boxes[2].find("UPDATENALOZIOTP"), std::string::npos) << shown_boxes[2];
  EXPECT_EQ(shown(), (std::vector<int>{1, 2, 4, 6, 9}));
}

TEST_P(DeliveryNotesTest, InsertShowsTheNewNoteOnlyWhenCompleted) {
  struct Case {
    uint8_t response;
    std::vector<int> want;
  } cases[] = {{bransk::kRequestCancelled, {3, 7, 10}}, {bransk::kRequestCompleted, {3, 7, 10, 11}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.response);
    int request = 0, book_in_buffer = 0;
    NoteCalls calls;
    calls.update = [&] {
      request = bransk::GLOBALREQUEST();
      book_in_buffer = NOTP->knjiga;
      // The new note is added in book 2, taken from the buffer, so once the browse is refreshed it
      // belongs to the book being shown.
      if (c.response == bransk::kRequestCompleted) add_note({11, NOTP->knjiga, "00002"});
      bransk::GLOBALRESPONSE() = c.response;
    };
    set_note_calls(calls);
    open();
    choose_book(2);
    press(kNoteInsert);
    EXPECT_EQ(request, bransk::kInsertRecord);
    EXPECT_EQ(book_in_buffer, 2);  // a new note gets the chosen book
    EXPECT_EQ(shown(), c.want);
    notes_->KILL();
    notes_.reset();
    set_note_calls(saved_calls_);
  }
}

// Instantiates every TEST_P above once for each back-end that the fixture family runs.
BRANSK_BACKEND_TESTS(DeliveryNotesTest);

}  // namespace
}  // namespace zok
