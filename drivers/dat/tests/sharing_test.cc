// Two real processes on one file: the second is a forked child that opens the file
// on its own (its own open file descriptions, so its locks are another program's).
// Steps are synchronised through pipes, never through sleeps, so the tests hold on a
// loaded machine; the child may be stopped with SIGKILL.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>

#include "runtime/core/error.h"
#include "runtime/core/ini.h"
#include "runtime/core/stack.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/table.h"
#include "drivers/dat/tests/child.h"
#include "drivers/dat/tests/test_util.h"

namespace {

using vel::files::Table;
using vel::files::TableBuilder;
using vel::files::TableDecl;

#pragma pack(push, 1)
struct Rec {
  int32_t id;
  char name[20];
};
#pragma pack(pop)

TableDecl decl_of(const std::string& path, const char* driver_string = "") {
  return TableBuilder("SHR", "SHR", sizeof(Rec))
      .name(path).driver("Velmora").create().driver_string(driver_string)
      .field("ID", vel::Type::Long, VEL_MEMBER(Rec, id))
      .field("NAME", vel::Type::String, 20, VEL_MEMBER(Rec, name))
      .key("PO_ID", {"ID"}).primary()
      .memo("NOTE", 400)
      .build();
}

using vel::dat::testing::Child;

class Sharing : public ::testing::Test {
 protected:
  void SetUp() override {
    vel::reset_stack();
    ini_ = dir_.file("drivers.ini");
    vel::put_ini("V21", "VELTMP", dir_.path(), ini_);
    setenv("VEL_DRIVER_INI", ini_.c_str(), 1);
    path_ = dir_.file("shared.dat");
    TableDecl d = decl_of(path_);
    Table<Rec> t(d);
    ASSERT_EQ(t.create(), 0);
    ASSERT_EQ(t.open(0x22), 0);
    for (int i = 1; i <= 3; ++i) add(t, i);
    t.close();
  }
  static int add(Table<Rec>& t, int id) {
    t.clear();
    t->id = id;
    memcpy(t->name, "name", 4);
    memset(t.memo(0), 'm', 100);
    return t.add();
  }
  std::vector<std::vector<uint8_t>> files() {
    std::vector<std::vector<uint8_t>> out;
    for (const char* n : {"shared.dat", "shared.MEM", "shared.K01"}) out.push_back(vel::dat::testing::read_file(dir_.file(n)));
    return out;
  }
  vel::dat::testing::TempDir dir_;
  std::string ini_, path_;
};

TEST_F(Sharing, OneAddsTheOtherSeesIt) {
  Child child([&](Child& c) {
    TableDecl d = decl_of(path_);
    Table<Rec> t(d);
    if (t.share(0x42) != 0) _exit(1);
    if (!c.wait_parent()) _exit(9);
    if (add(t, 10) != 0) _exit(2);
    c.tell_parent();
    if (!c.wait_parent()) _exit(9);
  });
  TableDecl d = decl_of(path_);
  Table<Rec> t(d);
  ASSERT_EQ(t.share(0x42), 0) << vel::error_text();
  EXPECT_EQ(t.records(), 3);
  child.tell_child();
  ASSERT_TRUE(child.wait_child());
  EXPECT_EQ(t.records(), 4);
  t->id = 10;
  EXPECT_EQ(t.get(1), 0) << vel::error_text();
  child.tell_child();
  EXPECT_EQ(child.join(), 0);
}

TEST_F(Sharing, LockKeepsTheOtherOutUntilUnlock) {
  // The order of OPEN and LOCK is fixed through the pipes: a program that opens a file
  // another one holds locked is refused (5), so leaving the order to the scheduler
  // made this test fail on a loaded machine.
  Child child([&](Child& c) {
    TableDecl d = decl_of(path_);
    Table<Rec> t(d);
    if (!c.wait_parent()) _exit(9);
    if (t.share(0x42) != 0 || t.lock() != 0) _exit(1);
    c.tell_parent();
    if (!c.wait_parent()) _exit(9);
    if (t.unlock() != 0) _exit(2);
    c.tell_parent();
    if (!c.wait_parent()) _exit(9);
  });
  TableDecl d = decl_of(path_);
  Table<Rec> t(d);
  ASSERT_EQ(t.share(0x42), 0) << vel::error_text();
  child.tell_child();
  ASSERT_TRUE(child.wait_child());
  EXPECT_EQ(add(t, 20), vel::kFileLocked) << vel::error_text() << " / " << vel::file_error_text();
  t.records();  // reading is refused too while another program holds the lock
  EXPECT_EQ(vel::error_code(), vel::kFileLocked);
  {
    TableDecl d2 = decl_of(path_);
    Table<Rec> late(d2);
    EXPECT_EQ(late.share(0x42), vel::kAccessDenied);
  }
  child.tell_child();
  ASSERT_TRUE(child.wait_child());
  EXPECT_EQ(add(t, 20), 0) << vel::error_text();
  child.tell_child();
  EXPECT_EQ(child.join(), 0);
}

TEST_F(Sharing, HoldingReadWaitsThenFailsWith43) {
  Child child([&](Child& c) {
    TableDecl d = decl_of(path_);
    Table<Rec> t(d);
    if (t.share(0x42) != 0) _exit(1);
    t.hold();
    if (t.get_pointer(1) != 0) _exit(2);
    c.tell_parent();
    if (!c.wait_parent()) _exit(9);
    t.release();
    c.tell_parent();
    if (!c.wait_parent()) _exit(9);
  });
  TableDecl d = decl_of(path_);
  Table<Rec> t(d);
  ASSERT_EQ(t.share(0x42), 0);
  ASSERT_TRUE(child.wait_child());
  // A plain read is not held up; a holding read waits its second, then 43.
  EXPECT_EQ(t.get_pointer(1), 0);
  t.hold(1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(t.get_pointer(1), vel::kRecordHeld);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  // A PUT of a record another program holds is refused with 5.
  ASSERT_EQ(t.get_pointer(1), 0);
  EXPECT_EQ(t.put(), vel::kAccessDenied);
  child.tell_child();
  ASSERT_TRUE(child.wait_child());
  t.hold(1);
  EXPECT_EQ(t.get_pointer(1), 0) << vel::error_text();
  EXPECT_EQ(t.put(), 0);
  t.release();
  child.tell_child();
  EXPECT_EQ(child.join(), 0);
}

TEST_F(Sharing, WatchedRecordChangedByAnotherProgramIsRefusedWith89) {
  Child child([&](Child& c) {
    TableDecl d = decl_of(path_);
    Table<Rec> t(d);
    if (t.share(0x42) != 0) _exit(1);
    c.tell_parent();
    if (!c.wait_parent()) _exit(9);
    if (t.get_pointer(2) != 0) _exit(2);
    memcpy(t->name, "changed", 7);
    if (t.put() != 0) _exit(3);
    c.tell_parent();
    if (!c.wait_parent()) _exit(9);
  });
  TableDecl d = decl_of(path_);
  Table<Rec> t(d);
  ASSERT_EQ(t.share(0x42), 0);
  ASSERT_TRUE(child.wait_child());
  // Unchanged since the watched read: the PUT goes through.
  ASSERT_EQ(t.watch(), 0);
  ASSERT_EQ(t.get_pointer(1), 0);
  memcpy(t->name, "mine", 4);
  EXPECT_EQ(t.put(), 0) << vel::error_text();
  // Changed by the other program after the watched read: 89, and the record keeps
  // the other program's change.
  ASSERT_EQ(t.watch(), 0);
  ASSERT_EQ(t.get_pointer(2), 0);
  child.tell_child();
  ASSERT_TRUE(child.wait_child());
  memcpy(t->name, "mine", 4);
  EXPECT_EQ(t.put(), vel::kRecordChanged);
  ASSERT_EQ(t.get_pointer(2), 0);
  EXPECT_EQ(std::string(t->name, 7), "changed");
  // Read again (not watched): the PUT is taken.
  memcpy(t->name, "mine", 4);
  EXPECT_EQ(t.put(), 0);
  child.tell_child();
  EXPECT_EQ(child.join(), 0);
}

TEST_F(Sharing, RecoverTakesOverALockLeftByAKilledProgram) {
  Child child([&](Child& c) {
    TableDecl d = decl_of(path_);
    Table<Rec> t(d);
    if (t.share(0x42) != 0 || t.lock() != 0) _exit(1);
    c.tell_parent();
    pause();
  });
  ASSERT_TRUE(child.wait_child());
  child.kill_now();
  {
    TableDecl d = decl_of(path_);
    Table<Rec> t(d);
    ASSERT_EQ(t.share(0x42), vel::kAccessDenied);  // the lock bit is set, no recover time
  }
  TableDecl d = decl_of(path_, "/RECOVER=1");
  Table<Rec> t(d);
  ASSERT_EQ(t.share(0x42), 0) << vel::error_text();
  EXPECT_EQ(add(t, 30), 0) << vel::error_text();
  EXPECT_EQ(t.records(), 4);
}

TEST_F(Sharing, TransactionOfAKilledProgramIsRolledBackAtOpen) {
  const auto before = files();
  Child child([&](Child& c) {
    TableDecl d = decl_of(path_);
    Table<Rec> t(d);
    if (t.share(0x42) != 0) _exit(1);
    Drv_FCB* fcb = t.fcb();
    if (Vel$FILE_LOGOUT(1, &fcb, 1) != 0) _exit(2);
    if (add(t, 40) != 0 || add(t, 41) != 0) _exit(3);
    c.tell_parent();
    pause();
  });
  ASSERT_TRUE(child.wait_child());
  EXPECT_NE(files(), before);
  child.kill_now();
  TableDecl d = decl_of(path_);
  Table<Rec> t(d);
  ASSERT_EQ(t.share(0x42), 0) << vel::error_text();
  EXPECT_EQ(t.records(), 3);
  t.close();
  EXPECT_EQ(files(), before);
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
    const std::string n = e.path().filename().string();
    EXPECT_EQ(n.find(".TR$"), std::string::npos) << n;
    EXPECT_EQ(n.find(".LOG"), std::string::npos) << n;
  }
}

}  // namespace
