// File and relation managers over the family's tables on the real back ends: counted
// opens per thread, access modes, errors shown through the error manager, and related
// tables opened and closed together, all or nothing.
#include <gtest/gtest.h>

#include <thread>

#include "bransk/file_manager.h"
#include "bransk/globals.h"
#include "bransk/relation_manager.h"
#include "bransk/tables.h"
#include "bransk/tests/backend.h"
#include "bransk/tests/rows.h"
#include "bransk/tests/ui_answers.h"
#include "runtime/core/error.h"

namespace bransk::test {
namespace {

// The managers live beside their tables, as a program's do.
FILEMANAGER Access_KOTPREM(KOTPREM), Access_NOTP(NOTP), Access_NAZIVI(NAZIVI),
    Access_VUUM(VUUM), Access_VUREK(VUREK);
RELATIONMANAGER Relate_KOTPREM(Access_KOTPREM), Relate_NOTP(Access_NOTP),
    Relate_NAZIVI(Access_NAZIVI), Relate_VUREK(Access_VUREK), Relate_NAZIVI_Work(Access_NAZIVI);

void relate_once() {
  static const bool done = [] {
    Relate_KOTPREM.ADDRELATION(Relate_NOTP);  // as the delivery-note browse opens them
    Relate_NOTP.ADDRELATION(Relate_NAZIVI);
    Relate_KOTPREM.SETOPENRELATED();
    Relate_NAZIVI_Work.ADDRELATION(Relate_VUREK);  // a work table that is not there
    Relate_NAZIVI_Work.SETOPENRELATED();
    return true;
  }();
  (void)done;
}

// Open on the calling thread: a walk can start (37 when the table is not open).
bool is_open(vel::files::File& f) { return f.set() != vel::kFileNotOpen; }

class FileManagerTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    relate_once();
    for (FILEMANAGER* m : {&Access_KOTPREM, &Access_NOTP, &Access_NAZIVI, &Access_VUUM}) {
      m->file().close();  // the managers open them
      m->SETERRORS(&errors);
      ASSERT_EQ(m->SETOPENMODE(0x42), 0);
    }
    Access_VUREK.SETERRORS(&errors);
    ASSERT_TRUE(set_global(VUREK_DAT, "VUREK_NOT_MADE"));
  }
  void TearDown() override {
    for (FILEMANAGER* m : {&Access_KOTPREM, &Access_NOTP, &Access_NAZIVI, &Access_VUUM})
      while (m->OPENED()) m->CLOSE();
    set_global(VUREK_DAT, "");
    BackendTest::TearDown();
  }
  void add_tag(const char* um, int32_t broj) {
    VUUM.clear();
    VUUM->broj = broj;
    put(VUUM->um, um);
    ASSERT_EQ(Access_VUUM.INSERT(), 0) << Vel$FILEERRORMSG();
  }
  UiAnswers answers;
  ERRORCLASS errors;
};

TEST_P(FileManagerTest, OpensAreCountedPerThread) {
  EXPECT_FALSE(Access_VUUM.OPENED());
  ASSERT_EQ(Access_VUUM.OPEN(), 0) << Vel$FILEERRORMSG();
  ASSERT_EQ(Access_VUUM.OPEN(), 0);  // a form over the browse's table
  EXPECT_EQ(Access_VUUM.CLOSE(), 0);
  EXPECT_TRUE(is_open(VUUM));       // the browse still has it
  bool other_open = true, other_opened = false;
  std::thread([&] {                 // another thread has a table of its own
    other_open = is_open(VUUM);
    other_opened = Access_VUUM.OPEN() == 0 && is_open(VUUM);
    Access_VUUM.CLOSE();
  }).join();
  EXPECT_FALSE(other_open);
  EXPECT_TRUE(other_opened);
  EXPECT_TRUE(is_open(VUUM));
  EXPECT_EQ(Access_VUUM.CLOSE(), 0);
  EXPECT_FALSE(is_open(VUUM));
  EXPECT_EQ(Access_VUUM.CLOSE(), 0);  // one too many: nothing happens
  EXPECT_TRUE(answers.boxes.empty());
}

TEST_P(FileManagerTest, ATableOpenedElsewhereIsLeftToItsOpener) {
  ASSERT_EQ(VUUM.open(0x42), 0);
  EXPECT_EQ(Access_VUUM.OPEN(), 0);
  EXPECT_EQ(Vel$ERRORCODE(), 0);  // 52 is not an error here
  EXPECT_EQ(Access_VUUM.CLOSE(), 0);
  EXPECT_TRUE(is_open(VUUM));
  EXPECT_EQ(VUUM.close(), 0);
}

TEST_P(FileManagerTest, AccessModes) {
  EXPECT_EQ(Access_VUUM.OPENMODE(), 0x42);
  EXPECT_EQ(Access_VUUM.SETOPENMODE(0x22), 0);
  for (int bad : {0x40, 0x12, 0, -1}) {
    EXPECT_EQ(Access_VUUM.SETOPENMODE(bad), 78) << bad;
    EXPECT_EQ(Access_VUUM.OPENMODE(), 0x22) << bad;
  }
  ASSERT_EQ(Access_VUUM.OPEN(), 0) << Vel$FILEERRORMSG();
  add_tag("RS1", 1);  // read/write, deny write: this station writes
  EXPECT_EQ(Access_VUUM.CLOSE(), 0);
}

TEST_P(FileManagerTest, OpenErrorsAreShownUnlessTried) {
  EXPECT_EQ(Access_VUREK.TRYOPEN(), vel::kFileNotFound);
  EXPECT_TRUE(answers.boxes.empty());
  EXPECT_EQ(Access_VUREK.OPEN(), vel::kFileNotFound);
  ASSERT_EQ(answers.boxes.size(), 1u);
  EXPECT_EQ(answers.boxes[0].lines()[0], "Error opening VUREK.");
  EXPECT_EQ(answers.boxes[0].lines()[1].rfind("Error 2: ", 0), 0u) << answers.boxes[0].text;
  EXPECT_FALSE(Access_VUREK.OPENED());
  Access_VUREK.SETERRORS(nullptr);  // no error manager: silent, the result still tells
  EXPECT_EQ(Access_VUREK.OPEN(), vel::kFileNotFound);
  EXPECT_EQ(answers.boxes.size(), 1u);
}

TEST_P(FileManagerTest, WriteErrorsHaveTheirOwnMessages) {
  ASSERT_EQ(Access_VUUM.OPEN(), 0);
  add_tag("RS100", 7);
  VUUM.clear();
  VUUM->broj = 8;
  put(VUUM->um, "RS100");
  EXPECT_EQ(Access_VUUM.TRYINSERT(), vel::kDuplicateKey);
  EXPECT_TRUE(answers.boxes.empty());
  EXPECT_EQ(Access_VUUM.INSERT(), vel::kDuplicateKey);
  ASSERT_EQ(answers.boxes.size(), 1u);
  EXPECT_EQ(answers.boxes[0].lines()[0], "The record duplicates a key of VUUM that must be unique.");
  // FETCH: a missing record is an answer, not an error
  put(VUUM->um, "RS999");
  EXPECT_EQ(Access_VUUM.FETCH(VUUM.key("PO_UM")), vel::kRecordNotAvailable);
  put(VUUM->um, "RS100");
  ASSERT_EQ(Access_VUUM.FETCH(VUUM.key("PO_UM")), 0);
  EXPECT_EQ(VUUM->broj, 7);
  EXPECT_EQ(answers.boxes.size(), 1u);
  // change and delete of the current record
  put(VUUM->prevoznik, "Prevoz d.o.o.");
  EXPECT_EQ(Access_VUUM.UPDATE(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(Access_VUUM.DELETE(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(Access_VUUM.TRYUPDATE(), Access_VUUM.TRYUPDATE());  // repeatable
  EXPECT_NE(Access_VUUM.UPDATE(), 0);  // the record is gone
  ASSERT_EQ(answers.boxes.size(), 2u);
  EXPECT_NE(answers.boxes[1].lines()[0].find("VUUM"), std::string::npos);
  RawDb raw(backend());
  EXPECT_EQ(raw.rows("SELECT COUNT(*) FROM VUUM"), (std::vector<std::string>{"0"}));
}

TEST_P(FileManagerTest, RelatedTablesOpenAndCloseTogether) {
  std::vector<RELATIONMANAGER*> order = Relate_KOTPREM.reach();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[1], &Relate_NOTP);
  EXPECT_EQ(order[2], &Relate_NAZIVI);
  EXPECT_EQ(Relate_NOTP.reach().size(), 1u);  // open-related is off for NOTP
  ASSERT_EQ(Relate_KOTPREM.OPEN(), 0) << Vel$FILEERRORMSG();
  EXPECT_TRUE(is_open(KOTPREM));
  EXPECT_TRUE(is_open(NOTP));
  EXPECT_TRUE(is_open(NAZIVI));
  ASSERT_EQ(Access_NAZIVI.OPEN(), 0);  // another user of NAZIVI on this thread
  EXPECT_EQ(Relate_KOTPREM.CLOSE(), 0);
  EXPECT_FALSE(is_open(KOTPREM));
  EXPECT_FALSE(is_open(NOTP));
  EXPECT_TRUE(is_open(NAZIVI));
  EXPECT_EQ(Relate_KOTPREM.CLOSE(), 0);  // nothing more to close
  EXPECT_TRUE(is_open(NAZIVI));
  EXPECT_EQ(Access_NAZIVI.CLOSE(), 0);
  EXPECT_FALSE(is_open(NAZIVI));
}

TEST_P(FileManagerTest, ARelatedTableThatFailsUndoesTheOpen) {
  EXPECT_EQ(Relate_NAZIVI_Work.OPEN(), vel::kFileNotFound);
  EXPECT_EQ(Vel$ERRORCODE(), vel::kFileNotFound);  // the failing table's error, kept
  EXPECT_FALSE(is_open(NAZIVI));                  // opened, then closed again
  EXPECT_FALSE(Access_NAZIVI.OPENED());
  ASSERT_EQ(answers.boxes.size(), 1u);
  EXPECT_EQ(answers.boxes[0].lines()[0], "Error opening VUREK.");
  EXPECT_EQ(Relate_NAZIVI_Work.CLOSE(), 0);  // after a failed OPEN: nothing
  ASSERT_EQ(Access_NAZIVI.OPEN(), 0);
  EXPECT_EQ(Relate_NAZIVI_Work.CLOSE(), 0);
  EXPECT_TRUE(is_open(NAZIVI));  // not closed under its user
}

BRANSK_BACKEND_TESTS(FileManagerTest);

}  // namespace
}  // namespace bransk::test
