// Two real processes on one file: the second is a forked child that opens the file
// on its own (its own open file descriptions, so its locks are another program's).
// Steps are synchronised through pipes; the child may be stopped with SIGKILL.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "runtime/core/error.h"
#include "runtime/core/ini.h"
#include "runtime/core/stack.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/table.h"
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

// A child process running `body` with a pipe each way: the child waits with
// wait_parent() and tells with tell_parent().
class Child {
 public:
  explicit Child(std::function<void(Child&)> body) {
    if (pipe(to_child_) != 0 || pipe(to_parent_) != 0) abort();
    pid_ = fork();
    if (pid_ == 0) {
      body(*this);
      _exit(0);
    }
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void tell_child() { char c = 1; (void)!write(to_child_[1], &c, 1); }
  void wait_child() { char c; (void)!read(to_parent_[0], &c, 1); }
  void tell_parent() { char c = 1; (void)!write(to_parent_[1], &c, 1); }
  void wait_parent() { char c; (void)!read(to_child_[0], &c, 1); }
  void kill_now() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  int join() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int to_child_[2], to_parent_[2];
};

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
    c.wait_parent();
    if (add(t, 10) != 0) _exit(2);
    c.tell_parent();
    c.wait_parent();
  });
  TableDecl d = decl_of(path_);
  Table<Rec> t(d);
  ASSERT_EQ(t.share(0x42), 0) << vel::error_text();
  EXPECT_EQ(t.records(), 3);
  child.tell_child();
  child.wait_child();
  EXPECT_EQ(t.records(), 4);
  t->id = 10;
  EXPECT_EQ(t.get(1), 0) << vel::error_text();
  child.tell_child();
  EXPECT_EQ(child.join(), 0);
}

TEST_F(Sharing, LockKeepsTheOtherOutUntilUnlock) {
  Child child([&](Child& c) {
    TableDecl d = decl_of(path_);
    Table<Rec> t(d);
    if (t.share(0x42) != 0 || t.lock() != 0) _exit(1);
    c.tell_parent();
    c.wait_parent();
    if (t.unlock() != 0) _exit(2);
    c.tell_parent();
    c.wait_parent();
  });
  TableDecl d = decl_of(path_);
  Table<Rec> t(d);
  ASSERT_EQ(t.share(0x42), 0);
  child.wait_child();
  EXPECT_EQ(add(t, 20), vel::kFileLocked) << vel::error_text() << " / " << vel::file_error_text();
  child.tell_child();
  child.wait_child();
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
    c.wait_parent();
    t.release();
    c.tell_parent();
    c.wait_parent();
  });
  TableDecl d = decl_of(path_);
  Table<Rec> t(d);
  ASSERT_EQ(t.share(0x42), 0);
  child.wait_child();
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
  child.wait_child();
  t.hold(1);
  EXPECT_EQ(t.get_pointer(1), 0) << vel::error_text();
  EXPECT_EQ(t.put(), 0);
  t.release();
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
  child.wait_child();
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
  child.wait_child();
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
