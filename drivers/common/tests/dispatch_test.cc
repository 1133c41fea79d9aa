// The dispatcher skeleton, driven through a small driver defined here.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "drivers/common/drv_dispatch.h"
#include "runtime/core/error.h"
#include "runtime/core/stack.h"

namespace {

using vel::drv::DrvCall;
using vel::drv::DrvDriver;
using vel::drv::DrvFileBase;

// The driver's per-file state. The dispatcher allocates state_size bytes for it, zeroed, and fills
// the DrvFileBase at its head with the copies and flags these tests read. opened and calls belong
// to the driver, and last_str holds the two string arguments of the latest call.
struct TestState {
  DrvFileBase base;
  int opened;
  int calls;
  char last_str[2][32];
};

// Shared record of what the dispatcher did, reset in SetUp: each operation that reached run, plus
// activation and release counts. activate returns fail_activation, so a nonzero code there makes
// activation fail.
struct Log {
  std::vector<int> ops;
  int activations = 0;
  int releases = 0;
  int fail_activation = 0;
} g_log;

// Reading through this pointer in run raises the fault that the dispatcher has to turn into an
// error.
volatile int* g_null = nullptr;

// The driver's operation routine. Every operation that reaches it is logged and counted, so an
// empty ops list shows the dispatcher handled a call on its own.
intptr_t run(DrvCall& c) {
  auto* st = reinterpret_cast<TestState*>(c.state);
  g_log.ops.push_back(c.op);
  ++st->calls;
  for (int i = 0; i < 2; ++i) {
    // The string arguments are views rather than terminated strings, so they are copied with a
    // precision; anything past 31 characters is cut.
    std::snprintf(st->last_str[i], sizeof st->last_str[i], "%.*s",
                  static_cast<int>(c.str[i].size()), c.str[i].data());
  }
  switch (c.op) {
    case vel::drv::kAdd:
      if (c.arg->number == 13) return *g_null;  // faults on purpose
      return 0;
    case vel::drv::kAppend:
      if (c.arg->number == 13) throw std::runtime_error("appending went wrong");
      return 0;
    case vel::drv::kOpen: st->opened = 1; return 0;
    // RECORDS answers through the argument block, which the test reads back as 42.
    case vel::drv::kRecords: c.arg->value = 42; return 0;
    case vel::drv::kName: vel::push_string(st->base.name); return 0;
    case vel::drv::kSend:
      if (c.str[0] == "FAULT") return *g_null;
      // Marking the state pending makes the dispatcher run CLEANUP before the next operation on
      // this file.
      if (c.str[0] == "CLEANUP") st->base.pending = 1;
      vel::push_string("ok");
      return 0;
    default: return 0;
  }
}

int activate(Drv_FCB*, DrvFileBase*) {
  ++g_log.activations;
  return g_log.fail_activation;
}
void release(Drv_FCB*, DrvFileBase*) { ++g_log.releases; }

DrvReg make_reg(uint32_t flags) {
  DrvReg r{};
  // Five bytes so the terminator is copied too.
  std::memcpy(r.name, "TEST", 5);
  r.flags = flags;
  r.state_size = sizeof(TestState);
  // With two keys in the FCB this gives 2 × 16 = 32 bytes of key extension, all of which the
  // activation test checks are zero.
  r.key_ext_size = 16;
  r.memo_ext_size = 8;
  return r;
}
// The two return conventions: with kDrvFlagErrorResult dispatch returns the error code, and
// without it dispatch returns 0 and only sets the error.
const DrvReg kErrReg = make_reg(kDrvFlagErrorResult);
const DrvReg kValReg = make_reg(0);
// Its address is what VIEWENTRY returns through kErrDriver; kValDriver has no view entry, so it
// returns 0.
intptr_t view_entry(int, Vel_VCBBLK*, void*) { return 0; }
const DrvDriver kErrDriver{&kErrReg, run, activate, release, view_entry};
const DrvDriver kValDriver{&kValReg, run, activate, release, nullptr};

class Dispatch : public testing::Test {
 protected:
  void SetUp() override {
    g_log = Log{};
    vel::reset_stack();
    vel::clear_error();
    // The trailing blanks check that the dispatcher's copy of the name drops them.
    fcb.name = "NOTP   ";
    fcb.name_length = 7;
    fcb.owner = "srv,db";
    fcb.owner_length = 6;
    fcb.driver_string = "/TRACE";
    fcb.driver_string_length = 6;
    fcb.key_count = 2;
    fcb.memo_count = 1;
  }
  void TearDown() override {
    Drv_ARG a{};
    // Releases any state the test left behind; with no state this does nothing.
    vel::drv::dispatch(kErrDriver, vel::drv::kCleanup, &fcb, &a);
  }
  TestState* state() { return static_cast<TestState*>(fcb.state); }
  // Operations called without an argument block still get a zeroed one.
  intptr_t call(const DrvDriver& d, int op, Drv_ARG* a = nullptr) {
    Drv_ARG local{};
    return vel::drv::dispatch(d, op, &fcb, a ? a : &local);
  }
  Drv_FCB fcb{};
};

TEST_F(Dispatch, ViewEntryAllocatesNothing) {
  EXPECT_EQ(call(kErrDriver, vel::drv::kViewEntry), reinterpret_cast<intptr_t>(&view_entry));
  EXPECT_EQ(call(kValDriver, vel::drv::kViewEntry), 0);
  EXPECT_EQ(fcb.state, nullptr);
  EXPECT_TRUE(g_log.ops.empty());
}

TEST_F(Dispatch, CloseAndReleaseWithoutStateDoNothing) {
  EXPECT_EQ(call(kErrDriver, vel::drv::kClose), 0);
  EXPECT_EQ(call(kErrDriver, vel::drv::kCleanup), 0);
  EXPECT_EQ(fcb.state, nullptr);
  EXPECT_EQ(g_log.activations, 0);
}

TEST_F(Dispatch, FirstOperationActivatesWithZeroedStateAndCopies) {
  Drv_ARG a{};
  EXPECT_EQ(call(kErrDriver, vel::drv::kRecords, &a), 0);
  EXPECT_EQ(a.value, 42);
  ASSERT_NE(state(), nullptr);
  EXPECT_EQ(g_log.activations, 1);
  EXPECT_STREQ(state()->base.name, "NOTP");  // trailing blanks removed
  EXPECT_STREQ(state()->base.owner, "srv,db");
  EXPECT_STREQ(state()->base.driver_string, "/TRACE");
  ASSERT_NE(state()->base.key_ext, nullptr);
  const auto* ext = static_cast<const unsigned char*>(state()->base.key_ext);
  for (int i = 0; i < 2 * 16; ++i) EXPECT_EQ(ext[i], 0);
  EXPECT_EQ(state()->opened, 0);
  // A second operation on the same file must not activate again.
  call(kErrDriver, vel::drv::kNext);
  EXPECT_EQ(g_log.activations, 1);  // once
}

TEST_F(Dispatch, ActivateOnlyAllocates) {
  EXPECT_EQ(call(kErrDriver, vel::drv::kActivate), 0);
  EXPECT_NE(fcb.state, nullptr);
  EXPECT_TRUE(g_log.ops.empty());
  EXPECT_EQ(call(kErrDriver, vel::drv::kActivate), 0);
  EXPECT_TRUE(g_log.ops.empty());
}

TEST_F(Dispatch, ReopenRemakesTheCopies) {
  call(kErrDriver, vel::drv::kOpen);
  fcb.name = "VUUM";
  fcb.name_length = 4;
  // NEXT keeps the copies made at the first operation; only OPEN remakes them.
  call(kErrDriver, vel::drv::kNext);
  EXPECT_STREQ(state()->base.name, "NOTP");
  call(kErrDriver, vel::drv::kOpen);
  EXPECT_STREQ(state()->base.name, "VUUM");
}

TEST_F(Dispatch, FailedActivationLeavesNoStateInEitherConvention) {
  g_log.fail_activation = vel::kNoMemory;
  EXPECT_EQ(call(kErrDriver, vel::drv::kOpen), vel::kNoMemory);
  EXPECT_EQ(fcb.state, nullptr);
  vel::clear_error();
  // Value convention: the call returns 0 and the failure shows only in error_code.
  EXPECT_EQ(call(kValDriver, vel::drv::kRecords), 0);
  EXPECT_EQ(vel::error_code(), vel::kNoMemory);
  EXPECT_EQ(fcb.state, nullptr);
  EXPECT_TRUE(g_log.ops.empty());
}

TEST_F(Dispatch, StringArgumentsArePoppedTopFirst) {
  vel::push_string("keep me");
  vel::push_string("NAME");
  vel::push_string("VALUE");
  // SETPROPERTY takes two strings: the one pushed last becomes str[0], and the string below them
  // stays on the stack.
  call(kErrDriver, vel::drv::kSetProperty);
  EXPECT_STREQ(state()->last_str[0], "VALUE");
  EXPECT_STREQ(state()->last_str[1], "NAME");
  EXPECT_EQ(vel::stack_depth(), 1u);
  EXPECT_EQ(vel::pop_string(), "keep me");
}

TEST_F(Dispatch, StringResultIsLeftOnTheStack) {
  call(kErrDriver, vel::drv::kName);
  EXPECT_EQ(vel::stack_depth(), 1u);
  EXPECT_EQ(vel::pop_string(), "NOTP");
}

TEST_F(Dispatch, FaultBecomesError90AndTheNextOperationWorks) {
  Drv_ARG a{};
  a.number = 13;
  EXPECT_EQ(call(kErrDriver, vel::drv::kAdd, &a), vel::kDriverError);
  EXPECT_EQ(vel::error_code(), vel::kDriverError);
  const std::string text(vel::file_error_text());
  EXPECT_NE(text.find("Segmentation fault"), std::string::npos) << text;
  // A newline in the text shows that a call stack follows the signal name.
  EXPECT_NE(text.find('\n'), std::string::npos) << "call stack expected";
  EXPECT_EQ(state()->base.faulted, 1u);
  Drv_ARG b{};
  // A file whose driver faulted still serves later operations.
  EXPECT_EQ(call(kErrDriver, vel::drv::kRecords, &b), 0);
  EXPECT_EQ(b.value, 42);
}

TEST_F(Dispatch, FaultInStringOperationPushesNull) {
  vel::push_string("FAULT");
  EXPECT_EQ(call(kErrDriver, vel::drv::kSend), vel::kDriverError);
  ASSERT_EQ(vel::stack_depth(), 1u);
  // The string result is replaced by a null, so the caller still finds one entry on the stack.
  EXPECT_TRUE(vel::top_is_null());
  vel::pop_string();
  vel::push_string("FAULT");
  EXPECT_EQ(call(kValDriver, vel::drv::kSend), 0);  // value convention: error set
  EXPECT_EQ(vel::error_code(), vel::kDriverError);
  EXPECT_EQ(vel::stack_depth(), 1u);
}

TEST_F(Dispatch, ExceptionBecomesError90WithItsText) {
  Drv_ARG a{};
  a.number = 13;
  EXPECT_EQ(call(kErrDriver, vel::drv::kAppend, &a), vel::kDriverError);
  EXPECT_EQ(vel::file_error_text(), "appending went wrong");
}

TEST_F(Dispatch, PendingCleanupRunsFirstAndKeepsCallersError) {
  vel::push_string("CLEANUP");
  call(kErrDriver, vel::drv::kSend);
  vel::pop_string();
  vel::set_error(vel::kRecordNotFound);
  g_log.ops.clear();
  call(kErrDriver, vel::drv::kNext);
  ASSERT_EQ(g_log.ops.size(), 2u);
  EXPECT_EQ(g_log.ops[0], vel::drv::kCleanup);
  EXPECT_EQ(g_log.ops[1], vel::drv::kNext);
  EXPECT_EQ(g_log.releases, 1);
  EXPECT_EQ(g_log.activations, 2);  // released, then activated afresh for NEXT
  // The cleanup run ahead of NEXT leaves the error the caller set before untouched.
  EXPECT_EQ(vel::error_code(), vel::kRecordNotFound);
}

TEST_F(Dispatch, ReleaseFreesTheState) {
  call(kErrDriver, vel::drv::kOpen);
  EXPECT_EQ(call(kErrDriver, vel::drv::kCleanup), 0);
  EXPECT_EQ(fcb.state, nullptr);
  EXPECT_EQ(g_log.releases, 1);
}

TEST_F(Dispatch, FaultsOnOtherThreadsAreTheirOwn) {
  // The fault below happens on another thread with its own FCB; this thread's error code must stay
  // zero and its next operation must still work.
  fcb.flags = kFcbPrivate;
  std::thread t([] {
    Drv_FCB other{};
    other.name = "X";
    other.name_length = 1;
    Drv_ARG a{};
    a.number = 13;
    EXPECT_EQ(vel::drv::dispatch(kErrDriver, vel::drv::kAdd, &other, &a), vel::kDriverError);
    vel::drv::dispatch(kErrDriver, vel::drv::kCleanup, &other, &a);
  });
  t.join();
  EXPECT_EQ(vel::error_code(), 0);
  EXPECT_EQ(call(kErrDriver, vel::drv::kOpen), 0);
}

}  // namespace
