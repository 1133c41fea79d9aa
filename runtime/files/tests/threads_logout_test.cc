// Per-thread table instances, and transactions over several files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "drivers/common/drv_services.h"
#include "runtime/core/error.h"
#include "runtime/core/thread.h"
#include "test_tables.h"

namespace {

using testtables::Grad;
using testtables::Naz;
using vel::files::Table;
using vel::files::TableDecl;

// Per-thread tables live as long as the threads that use them.
const TableDecl& thread_decl() {
  // The third argument makes the declaration per-thread.
  static const TableDecl d = testtables::naz_decl("MEMTEST", "naz_threads", true);
  return d;
}
Table<Naz>& thread_table() {
  // Allocated on the heap and never deleted, so no static destructor runs while another thread may
  // still use it.
  static Table<Naz>* t = new Table<Naz>(thread_decl());
  return *t;
}

// The main thread fills the table and stands at 00001. A second thread gets a separate, closed
// instance with a cleared buffer, opens it, and reads up to 00002. When that thread ends, its
// instance is closed and the driver's release count rises by one. The main instance's buffer and
// position are untouched, so its next read gives 00002.
TEST(PerThread, EachThreadHasItsOwnBufferPositionAndOpenState) {
  testtables::register_test_drivers();
  Table<Naz>& t = thread_table();
  ASSERT_EQ(t.create(), 0);
  ASSERT_EQ(t.open(), 0);
  for (const char* code : {"00001", "00002", "00003"}) {
    SET(t->analitika, code);
    ASSERT_EQ(t.add(), 0);
  }
  // The per-thread instance's control block carries kFcbPrivate.
  EXPECT_NE(t.fcb()->flags & kFcbPrivate, 0);
  t.set_key(1);
  t.next();
  EXPECT_EQ(S(t->analitika), "00001");
  Drv_FCB* mine = t.fcb();

  const int releases_before = std::stoi(t.send("RELEASES"));
  std::string seen;
  int closed_rc = -1, released = -1;
  const int n = vel::start_thread([&] {
    Table<Naz>& tt = thread_table();
    closed_rc = tt.next();  // this thread's instance is not open
    EXPECT_NE(tt.fcb(), mine);
    EXPECT_EQ(S(tt->analitika), "");  // a fresh, cleared buffer
    ASSERT_EQ(tt.open(), 0);
    tt.set_key(1);
    tt.next();
    tt.next();
    seen = S(tt->analitika);
    // Read before the thread ends: 1 while this thread's instance is open.
    released = tt.instance().active;
  });
  ASSERT_GT(n, 0);
  // Returns false if the thread has not ended within the limit, so the test fails instead of
  // hanging.
  ASSERT_TRUE(vel::join_thread(n, 5000));
  EXPECT_EQ(closed_rc, vel::kFileNotOpen);
  EXPECT_EQ(seen, "00002");
  EXPECT_EQ(released, 1);
  // The thread's instance was closed and its driver state released when it ended.
  EXPECT_EQ(std::stoi(t.send("RELEASES")), releases_before + 1);
  EXPECT_EQ(S(t->analitika), "00001");  // untouched by the other thread
  ASSERT_EQ(t.next(), 0);
  EXPECT_EQ(S(t->analitika), "00002");
  EXPECT_EQ(t.send("OPS").find("104"), std::string::npos);
  t.close();
  t.remove();
}

// A child process opens a table and leaves through std::exit without closing it. The CLOSEMARK
// property passes the mark path to the driver, and the parent then expects the mark file to exist,
// proving that CLOSE ran at exit.
TEST(ProcessExit, OpenFilesAreClosedThroughTheirDrivers) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // other tests leave threads behind
  testtables::register_test_drivers();
  // The child runs this test again from its start (thread-safe style): the name must
  // be the same in both processes.
  const std::string mark = testing::TempDir() + "velfiles_closed_at_exit.mark";
  // Removes a mark left by an earlier run, so only this child's CLOSE can produce one.
  std::remove(mark.c_str());
  EXPECT_EXIT(
      {
        static const TableDecl d = testtables::naz_decl("MEMTEST", "exit_table");
        static Table<Naz>* t = new Table<Naz>(d);  // never destroyed, as a global may be
        if (t->create() != 0 || t->open() != 0) std::_Exit(3);
        t->set_property(0, mark, "CLOSEMARK");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  FILE* f = std::fopen(mark.c_str(), "r");
  EXPECT_NE(f, nullptr) << "CLOSE did not run at exit";
  if (f) std::fclose(f);
  std::remove(mark.c_str());
}

// The two tables use different drivers, MEMTEST and MEMVAL, so each transaction spans both. Table
// a holds one record, 00001, before each test.
class Logout : public testing::Test {
 protected:
  void SetUp() override {
    testtables::register_test_drivers();
    a = std::make_unique<Table<Naz>>(a_decl);
    b = std::make_unique<Table<Grad>>(b_decl);
    ASSERT_EQ(a->create(), 0);
    ASSERT_EQ(b->create(), 0);
    ASSERT_EQ(a->open(), 0);
    ASSERT_EQ(b->open(), 0);
    SET((*a)->analitika, "00001");
    ASSERT_EQ(a->add(), 0);
  }
  void TearDown() override {
    // Rolled back first so a transaction left open by a failed test does not reach the next one.
    vel::files::rollback();
    a->close();
    b->close();
    a->remove();
    b->remove();
  }
  TableDecl a_decl = testtables::naz_decl("MEMTEST", "logout_a");
  TableDecl b_decl = testtables::grad_decl("MEMVAL", "logout_b");
  std::unique_ptr<Table<Naz>> a;
  std::unique_ptr<Table<Grad>> b;
};

// logout starts a numbered transaction over both files, and a second logout while it is active is
// refused. rollback undoes the adds in both files (a back to 1 record, b to 0) and resets the
// number to 0. commit then fails with no transaction active.
TEST_F(Logout, RollbackUndoesEveryFile) {
  EXPECT_EQ(Vel$getLogoutNumber(), 0);
  ASSERT_EQ(vel::files::logout(1, {a.get(), b.get()}), 0);
  const int32_t number = Vel$getLogoutNumber();
  EXPECT_GT(number, 0);
  SET((*a)->analitika, "00002");
  ASSERT_EQ(a->add(), 0);
  (*b)->sifra = 11;
  ASSERT_EQ(b->add(), 0);
  EXPECT_EQ(vel::files::logout(1, {a.get()}), vel::kLogoutActive);
  ASSERT_EQ(vel::files::rollback(), 0);
  EXPECT_EQ(Vel$getLogoutNumber(), 0);
  EXPECT_EQ(a->records(), 1);
  EXPECT_EQ(b->records(), 0);
  EXPECT_EQ(vel::files::commit(), 91);
  EXPECT_EQ(std::string(Vel$ERROR()), "No Logout Active");
}

// After a commit, the next logout gets a larger number. b is then taken out of the transaction and
// a is added by addLogoutFile, so a's add survives rollback and a ends with 2 records.
TEST_F(Logout, CommitKeepsAndTheNextTransactionGetsANewNumber) {
  ASSERT_EQ(vel::files::logout(0, {a.get(), b.get()}), 0);
  const int32_t first = Vel$getLogoutNumber();
  (*b)->sifra = 12;
  ASSERT_EQ(b->add(), 0);
  ASSERT_EQ(vel::files::commit(), 0);
  EXPECT_EQ(b->records(), 1);
  ASSERT_EQ(vel::files::logout(0, {b.get()}), 0);
  EXPECT_GT(Vel$getLogoutNumber(), first);
  EXPECT_EQ(Vel$deleteLogoutFile(b->fcb()), 0);
  EXPECT_EQ(Vel$addLogoutFile(a->fcb()), 0);
  SET((*a)->analitika, "00009");
  a->add();  // a was added without operation 22: the driver made no snapshot
  ASSERT_EQ(vel::files::rollback(), 0);
  EXPECT_EQ(a->records(), 2);
}

// A closed file makes logout fail without starting a transaction. With no transaction active,
// addLogoutFile returns a parameter error for an open file and file-not-open for a closed one.
TEST_F(Logout, AClosedFileRefusesAndNothingStays) {
  b->close();
  EXPECT_EQ(vel::files::logout(0, {a.get(), b.get()}), vel::kFileNotOpen);
  EXPECT_EQ(Vel$getLogoutNumber(), 0);
  EXPECT_EQ(Vel$addLogoutFile(a->fcb()), vel::kInvalidParameter);  // no transaction
  EXPECT_EQ(Vel$addLogoutFile(b->fcb()), vel::kFileNotOpen);
}

}  // namespace
