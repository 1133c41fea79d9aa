/*
 * Tests the per-thread error state and the per-thread string stack of the runtime core. The error
 * state holds a numeric code, a derived or supplied message, a file error code and text, and an
 * error file. Vel$pusherrcodes and Vel$poperrcodes save and restore all of it in last-in,
 * first-out order. The stack takes typed pushes and converts on pop to text, long or real, or into
 * fixed-size character fields. The last test shows both facilities still work from thread_local
 * destructors while a thread is ending.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "runtime/core/error.h"
#include "runtime/core/stack.h"

namespace vel {
namespace {

TEST(ErrorState, EveryDriverErrorHasAText) {
  const int codes[] = {2, 3, 5, 8, 32, 33, 35, 36, 37, 40, 43, 45, 46, 47, 48, 52, 54, 56, 63,
                       65, 75, 76, 78, 80, 89, 90, 93};
  for (int c : codes) {
    const std::string_view t = error_message(c);
    EXPECT_FALSE(t.empty()) << c;
    EXPECT_EQ(t.find("Error "), std::string_view::npos) << c << ": " << t;
  }
  EXPECT_EQ(error_message(12345), "Error 12345");
}

TEST(ErrorState, SetReadClear) {
  clear_error();
  EXPECT_EQ(Vel$ERRORCODE(), 0);
  Vel$seterror(40);
  Vel$setfileerror("23000", "duplicate key value");
  set_error_file("NOTP");
  EXPECT_EQ(Vel$ERRORCODE(), 40);
  EXPECT_STREQ(Vel$ERROR(), "Creates Duplicate Key");
  EXPECT_STREQ(Vel$FILEERRORCODE(), "23000");
  EXPECT_STREQ(Vel$FILEERRORMSG(), "duplicate key value");
  EXPECT_STREQ(Vel$ERRORFILE(), "NOTP");
  set_error(90, "Driver Not Installed");
  EXPECT_STREQ(Vel$ERROR(), "Driver Not Installed");
  // Clearing resets the code and the file-error texts together.
  Vel$clearerror();
  EXPECT_EQ(error_code(), 0);
  EXPECT_STREQ(Vel$FILEERRORMSG(), "");
  Vel$setfileerror(nullptr, nullptr);  // null texts are empty texts
  EXPECT_STREQ(Vel$FILEERRORCODE(), "");
}

TEST(ErrorState, PushAndPopKeepTheCallersError) {
  clear_error();
  set_error(35);
  set_file_error("S1000", "outer");
  // Each push saves a snapshot. Clearing the live state and popping brings back 90 and "inner",
  // and a second pop brings back 35 and "outer". A pop with nothing saved clears the state instead
  // of failing.
  Vel$pusherrcodes();
  set_error(90);
  set_file_error("08S01", "inner");
  Vel$pusherrcodes();
  clear_error();
  Vel$poperrcodes();
  EXPECT_EQ(error_code(), 90);
  EXPECT_EQ(file_error_text(), "inner");
  Vel$poperrcodes();
  EXPECT_EQ(error_code(), 35);
  EXPECT_EQ(file_error_text(), "outer");
  Vel$poperrcodes();  // empty: cleared, no crash
  EXPECT_EQ(error_code(), 0);
}

TEST(ErrorState, IsPerThread) {
  clear_error();
  set_error(37);
  int seen = -1;
  // The new thread starts with code 0 even though 37 is set here, and its set_error(5) never
  // reaches this thread.
  std::thread([&] {
    seen = error_code();
    set_error(5);
  }).join();
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(error_code(), 37);
}

TEST(StringStack, PushPopConversions) {
  // reset_stack empties this thread's stack so the depth checks start from zero.
  reset_stack();
  Vel$PushCString("abc");
  Vel$PushLong(-42);
  Vel$PushReal(2.5);
  Vel$PushBool(1);
  Vel$PushNull();
  // The five values come back last-in, first-out with conversions. Null pops as empty text, the
  // bool 1 as long 1, 2.5 and -42 as their decimal texts, and "abc" as real 0.
  EXPECT_EQ(Vel$StackDepth(), 5u);
  EXPECT_TRUE(top_is_null());
  EXPECT_EQ(pop_string(), "");
  EXPECT_EQ(Vel$PopLong(), 1);
  EXPECT_EQ(pop_string(), "2.5");
  EXPECT_EQ(pop_string(), "-42");
  EXPECT_EQ(pop_real(), 0);  // "abc" is not a number
  EXPECT_EQ(Vel$StackDepth(), 0u);
  EXPECT_EQ(pop_string(), "");  // empty stack: empty text, still balanced
  // A long popped from an empty stack is 0. Blanks around a numeric text are ignored when it
  // converts, so " 17  " gives 17.
  EXPECT_EQ(Vel$PopLong(), 0);
  Vel$PushCString(" 17  ");
  EXPECT_EQ(Vel$PopLong(), 17);
}

TEST(StringStack, PopIntoFields) {
  reset_stack();
  char s[6];
  Vel$PushCString("ab");
  // PopString fills the whole field and pads with blanks without a terminator, so "ab" in 6 bytes
  // becomes "ab" and four blanks. PopCString cuts to size minus one and terminates, so "abcdefgh"
  // becomes "abcde".
  Vel$PopString(s, sizeof s);
  EXPECT_EQ(std::string(s, 6), "ab    ");
  Vel$PushCString("abcdefgh");
  Vel$PopCString(s, sizeof s);
  EXPECT_STREQ(s, "abcde");
  Vel$PushString("a\0b", 3);  // embedded NUL kept
  uint32_t len = 0;
  // PopTemp returns a pointer to bytes the stack keeps and reports the length through len, which
  // is how the embedded NUL survives.
  const char* t = Vel$PopTemp(&len);
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(std::memcmp(t, "a\0b", 3), 0);
}

TEST(StringStack, TwoTemporariesStayValidTogether) {
  reset_stack();
  Vel$PushCString("first");
  Vel$PushCString("second");
  // The first temporary must still be readable after the second pop, because both are compared
  // only afterwards.
  const char* a = Vel$PopTemp(nullptr);
  const char* b = Vel$PopTemp(nullptr);
  EXPECT_STREQ(a, "second");
  EXPECT_STREQ(b, "first");
}

TEST(StringStack, ConcatCompareClip) {
  reset_stack();
  Vel$PushCString("Novi ");
  Vel$PushCString("Sad  ");
  // Concat keeps the first operand's trailing blank and the second's padding, giving "Novi Sad  ".
  // CLIP then trims the trailing blanks. A long is turned into text before joining, so 12 and "a"
  // give "12a".
  Vel$StackConcat();
  Vel$StackCLIP();
  EXPECT_EQ(pop_string(), "Novi Sad");
  Vel$PushLong(12);
  Vel$PushCString("a");
  Vel$StackConcat();
  EXPECT_EQ(pop_string(), "12a");

  struct Case { const char* a; const char* b; int expect; };
  const Case cases[] = {{"AB", "AB   ", 0}, {"AB", "AC", -1}, {"b", "a", 1}};
  for (const auto& c : cases) {
    Vel$PushCString(c.a);
    Vel$PushCString(c.b);
    // StackCompare1 pops both operands and compares them as blank-padded texts, so "AB" equals "AB
    // ". Because each compare consumes its two pushes, the depth returns to 0.
    EXPECT_EQ(Vel$StackCompare1(), c.expect) << c.a << " " << c.b;
  }
  EXPECT_EQ(Vel$StackDepth(), 0u);
}

}  // namespace
}  // namespace vel

namespace vel {
namespace {

// Code that runs while a thread ends (files closed, drivers released) still finds a
// working error state and string stack, even after the thread's C++ thread_local
// objects are gone.
std::atomic<bool> g_late_ok{false};

// Runs as a thread_local destructor at thread exit. It saves the error state, uses both
// facilities, and restores the state. The result goes into an atomic flag because the test thread
// reads it only after the join.
struct AtThreadEnd {
  ~AtThreadEnd() {
    push_errors();
    set_error(90);
    push_string("late");
    g_late_ok = pop_string() == "late" && error_code() == 90;
    pop_errors();
  }
};

TEST(ErrorState, UsableWhileAThreadEnds) {
  std::thread([] {
    // Made before the error state and the stack, so destroyed after them.
    thread_local AtThreadEnd late;
    (void)&late;
    set_error(5);
    push_string("x");
  }).join();
  // The flag is set only if the destructor ran and found both the pushed text and the error code
  // intact.
  EXPECT_TRUE(g_late_ok.load());
}

}  // namespace
}  // namespace vel
