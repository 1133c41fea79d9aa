// Saved states of tables: through the driver's own (MEMVAL and the flat-file driver
// list 98) or replayed by the runtime (MEMTEST does not).
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "runtime/core/error.h"
#include "runtime/core/stack.h"
#include "test_tables.h"

namespace {

using testtables::Naz;
using vel::files::Table;
using vel::files::TableDecl;

// The parameter is MEMTEST, MEMVAL or Velmora. Tests that rely on the test drivers' SEND commands
// skip the others.
class States : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    testtables::register_test_drivers();
    // Skips rather than fails when the driver library cannot be found.
    if (!testtables::driver_available(GetParam())) GTEST_SKIP() << GetParam() << " is not built";
    vel::reset_stack();
    name = std::string("state_") + GetParam();
    // Only names starting with MEM are the in-memory test drivers. Any other driver gets a path
    // under the temp directory with the process id, so two processes never use the same file.
    if (!test_driver()) name = testing::TempDir() + name + "_" + std::to_string(getpid());
    decl = std::make_unique<TableDecl>(testtables::naz_decl(GetParam(), name.c_str()));
    naz = std::make_unique<Table<Naz>>(*decl);
    // Clears a table left by an earlier run. The result is ignored, because usually there is
    // nothing to remove.
    naz->remove();
    ASSERT_EQ(naz->create(), 0) << vel::error_text();
    ASSERT_EQ(naz->open(), 0) << vel::error_text();
    // The records are added out of key order, so insertion order differs from key order
    // 00001..00005. This lets each walk show which order a restore continues in.
    for (const char* code : {"00003", "00001", "00005", "00002", "00004"}) {
      // Cleared before each add so fields of the previous record, such as grad, do not carry over.
      naz->clear();
      SET((*naz)->analitika, code);
      SET((*naz)->naziv, (std::string("name ") + code).c_str());
      ASSERT_EQ(naz->add(), 0);
    }
  }
  void TearDown() override {
    // SetUp was skipped before naz was made, so there is nothing to close.
    if (!naz) return;  // skipped
    naz->close();
    naz->remove();
    naz.reset();
    // Every statement must leave the string stack balanced; a leftover entry means a statement
    // pushed without popping.
    EXPECT_EQ(vel::stack_depth(), 0u);
  }
  // MEMTEST keeps no states of its own, so the runtime replays the saved walk when restoring.
  bool replayed() const { return std::string(GetParam()) == "MEMTEST"; }
  // rfind at position 0 is a prefix test: true for MEMTEST and MEMVAL, false for Velmora.
  bool test_driver() const { return std::string(GetParam()).rfind("MEM", 0) == 0; }
  std::string code() { return S((*naz)->analitika); }
  // Leaves a cleared buffer holding only the wanted key, which is the input for get, set_key_value
  // and reset.
  void look_for(const char* c) {
    naz->clear();
    SET((*naz)->analitika, c);
  }

  std::string name;
  std::unique_ptr<TableDecl> decl;
  std::unique_ptr<Table<Naz>> naz;
};

// Each case walks, saves, moves elsewhere, restores, and then checks the buffer and one more read
// in the saved direction. For example, set_key(1) with two nexts reads 00001 and then 00002. After
// the restore the buffer holds 00002, and next reads 00003.
TEST_P(States, RestoreGoesOnFromTheSavedRecordInTheSavedDirection) {
  struct Case {
    const char* what;
    std::function<void()> walk;  // before the save
    const char* buffer;          // the record in the buffer after the restore
    bool forward;                // then NEXT or PREVIOUS
    const char* then;            // reads that record ("" none: 33; null: not checked)
    bool any_driver = true;      // false: drivers differ (checked on the test drivers)
  };
  const Case cases[] = {
      {"SET(key), NEXT, NEXT", [&] { naz->set_key(1); naz->next(); naz->next(); }, "00002",
       true, "00003"},
      {"SET(key), PREVIOUS twice", [&] { naz->set_key(1); naz->previous(); naz->previous(); },
       "00004", false, "00003"},
      {"SET(key), SKIP 2", [&] { naz->set_key(1); naz->skip(2); }, "00002", true, "00003"},
      {"SET(file), NEXT", [&] { naz->set(); naz->next(); }, "00003", true, "00001"},
      {"a property written after the read", [&] {
         // Two previous reads from the end reach 00005 and then 00004. The property write does not
         // move the position, so the restored buffer holds 00005 and previous reads 00004.
         naz->set_key(1);
         naz->previous();
         naz->set_property(29000, "x");
       }, "00005", false, "00004"},
      {"SET(key, key) before any read", [&] { look_for("00004"); naz->set_key_value(1); },
       "00004", true, "00004"},
      {"SET(key, key) backwards", [&] { look_for("00002"); naz->set_key_value(1); naz->previous(); },
       "00002", false, "00001"},
      {"RESET before any read", [&] {
         // get(1) reaches 00003 and its position is kept. The buffer is then overwritten with
         // 00001 before reset. reset only positions, so the restore brings back buffer 00001 while
         // the next read gives 00003.
         look_for("00003");
         naz->get(1);
         const std::string p = naz->position(1);
         look_for("00001");
         naz->reset(1, p);
       }, "00001", true, "00003"},
      // What PREVIOUS reads after a NEXT that ran out is the driver's (the flat-file
      // driver reads the last record again); a replay reads the one before it.
      {"last NEXT at the end", [&] { naz->set_key(1); naz->skip(4); naz->next(); naz->next(); },
       "00005", false, "00004", false},
      {"no walk at all", [&] { look_for("00002"); }, "00002", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(naz->close(), 0);  // a fresh walk each time
    ASSERT_EQ(naz->open(), 0);
    c.walk();
    // A zero handle means the save failed and the error text says why.
    const intptr_t saved = naz->save_state();
    ASSERT_NE(saved, 0) << vel::error_text();
    naz->set_key(2);  // anything else meanwhile
    naz->next();
    naz->previous();
    // A key that is not in the table, so the buffer check after restore proves the buffer itself
    // came back.
    look_for("99999");
    EXPECT_EQ(naz->restore_state(saved), 0) << vel::error_text();
    EXPECT_EQ(code(), c.buffer);
    // Cases marked any_driver false are only checked on the test drivers. A null then skips the
    // read.
    if (c.then && (c.any_driver || test_driver())) {
      const int rc = c.forward ? naz->next() : naz->previous();
      EXPECT_EQ(rc, *c.then ? 0 : vel::kRecordNotAvailable);
      if (*c.then) {
        EXPECT_EQ(code(), c.then);
      }
    }
    // Each handle is freed inside the loop so saved states do not pile up across the cases.
    EXPECT_EQ(naz->free_state(saved), 0);
  }
}

// The save covers unwritten buffer changes and null flags. The naziv text and GRAD's null flag
// must survive a later next and set_non_null(0), which NullsAndClear shows clearing GRAD's flag.
TEST_P(States, TheBuffersComeBackAsSaved) {
  const int grad = naz->field("GRAD");
  naz->set_key(1);
  naz->next();
  SET((*naz)->naziv, "not written");
  naz->set_null(grad);
  const intptr_t saved = naz->save_state();
  naz->next();
  naz->set_non_null(0);
  ASSERT_EQ(naz->restore_state(saved), 0);
  EXPECT_EQ(S((*naz)->naziv), "not written");
  if (test_driver()) {  // (the flat-file driver keeps no NULLs)
    EXPECT_TRUE(naz->is_null(grad));
  }
  naz->free_state(saved);
}

// OPSRESET empties the driver's log of operations, so OPS afterwards shows which way the restore
// went. A MEMTEST replay sends a 64 in key 1 and no 98. MEMVAL sends its own 98 and 99 and no 64.
TEST_P(States, TheDriverKeepsItsOwnStatesWhenItListsThem) {
  if (!test_driver()) GTEST_SKIP() << "uses the test driver's SEND commands";
  naz->set_key(1);
  naz->next();
  naz->send("OPSRESET");
  const intptr_t saved = naz->save_state();
  naz->next();
  ASSERT_EQ(naz->restore_state(saved), 0);
  const std::string ops = naz->send("OPS");
  if (replayed()) {
    EXPECT_EQ(ops.find("98/"), std::string::npos) << ops;
    EXPECT_NE(ops.find("64/1/"), std::string::npos) << ops;  // RESET in the walk's key
  } else {
    EXPECT_EQ(ops.find("64/"), std::string::npos) << ops;
    EXPECT_NE(ops.find("98/"), std::string::npos) << ops;
    EXPECT_NE(ops.find("99/"), std::string::npos) << ops;
  }
  // STATES reports how many states the driver holds. When the driver keeps its own, freeing one
  // must lower the count by one.
  const std::string before = naz->send("STATES");
  EXPECT_EQ(naz->free_state(saved), 0);
  if (!replayed()) {
    EXPECT_EQ(std::stoi(naz->send("STATES")), std::stoi(before) - 1);
  }
}

// The save is taken at 00002. After close, restore fails with file-not-open, and the driver's
// count is back to its value before the save. After reopening, the restore still works from the
// runtime's copy, so next reads 00003.
TEST_P(States, AClosedFileForgetsTheDriversHandlesAndReplays) {
  naz->set_key(1);
  naz->next();
  naz->next();
  const int before = test_driver() ? std::stoi(naz->send("STATES")) : 0;
  const intptr_t saved = naz->save_state();
  ASSERT_EQ(naz->close(), 0);
  EXPECT_EQ(naz->restore_state(saved), vel::kFileNotOpen);
  ASSERT_EQ(naz->open(), 0);
  if (test_driver()) {  // went at CLOSE
    EXPECT_EQ(std::stoi(naz->send("STATES")), before);
  }
  ASSERT_EQ(naz->restore_state(saved), 0) << vel::error_text();
  ASSERT_EQ(naz->next(), 0);
  EXPECT_EQ(code(), "00003");
  EXPECT_EQ(naz->free_state(saved), 0);
}

// The saved record 00002 is erased before the restore. A replay returns record-not-found with "no
// longer there" and leaves the next record, 00003, in the buffer. put therefore rewrites 00003
// under its own key, and four records remain.
TEST_P(States, AGoneRecordIs35AndTheBufferHoldsTheRecordReached) {
  naz->set_key(1);
  naz->next();
  naz->next();  // 00002
  const intptr_t saved = naz->save_state();
  look_for("00002");
  ASSERT_EQ(naz->get(1), 0);
  ASSERT_EQ(naz->erase(), 0);
  const int rc = naz->restore_state(saved);
  if (!replayed()) {  // a driver's own states may not see it: nothing to check
    naz->free_state(saved);
    return;
  }
  EXPECT_EQ(rc, vel::kRecordNotFound);
  EXPECT_NE(std::string(Vel$ERROR()).find("no longer there"), std::string::npos) << Vel$ERROR();
  EXPECT_EQ(code(), "00003");  // what was read, not the saved copy
  SET((*naz)->naziv, "changed");
  ASSERT_EQ(naz->put(), 0);  // writes the record reached, with its own key
  look_for("00003");
  ASSERT_EQ(naz->get(1), 0);
  EXPECT_EQ(S((*naz)->naziv), "changed");
  EXPECT_EQ(naz->records(), 4);
  naz->free_state(saved);
}

// After the SQL property gives pass-through rows, MEMTEST's replay refuses with not-supported,
// while MEMVAL restores through its own states.
TEST_P(States, PassThroughResultsCannotBeReplayed) {
  if (!test_driver()) GTEST_SKIP() << "pass-through SQL is the test driver's";
  ASSERT_EQ(naz->set_property(vel::drv::kPropSql, "SELECT"), 0);
  ASSERT_EQ(naz->next(), 0);
  const intptr_t saved = naz->save_state();
  ASSERT_NE(saved, 0);
  EXPECT_EQ(naz->restore_state(saved), replayed() ? vel::kNotSupported : 0);
  naz->free_state(saved);
}

// A handle only works on the table that made it; another table gives the declaration error. An
// unknown, zero or already freed handle gives the parameter error. error_code() must always equal
// the returned code.
TEST_P(States, HandlesBelongToOneTable) {
  const std::string other_name = name + "_other";
  const TableDecl other_decl = testtables::naz_decl(GetParam(), other_name.c_str());
  Table<Naz> other(other_decl);
  other.remove();
  ASSERT_EQ(other.create(), 0);
  ASSERT_EQ(other.open(), 0);
  const intptr_t mine = naz->save_state();
  ASSERT_NE(mine, 0);
  struct Case {
    const char* what;
    std::function<int()> run;
    int rc;
  };
  const Case cases[] = {
      {"restore on another table", [&] { return other.restore_state(mine); },
       vel::kInvalidRecordDeclaration},
      {"free on another table", [&] { return other.free_state(mine); },
       vel::kInvalidRecordDeclaration},
      {"unknown handle", [&] { return naz->restore_state(mine + 1000); }, vel::kInvalidParameter},
      {"zero", [&] { return naz->free_state(0); }, vel::kInvalidParameter},
      {"free", [&] { return naz->free_state(mine); }, 0},
      {"restore after free", [&] { return naz->restore_state(mine); }, vel::kInvalidParameter},
      {"free twice", [&] { return naz->free_state(mine); }, vel::kInvalidParameter},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.run(), c.rc) << c.what;
    EXPECT_EQ(vel::error_code(), c.rc) << c.what;
  }
  naz->close();
  // Saving on a closed file returns 0, the failure value, and sets file-not-open.
  EXPECT_EQ(naz->save_state(), 0);
  EXPECT_EQ(vel::error_code(), vel::kFileNotOpen);
  other.close();
  other.remove();
}

// Velmora runs only where its library is found beside the tests.
INSTANTIATE_TEST_SUITE_P(ReplayedAndDriver, States, testing::Values("MEMTEST", "MEMVAL", "Velmora"));

}  // namespace
