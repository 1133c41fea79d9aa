// POSITION, RESET and REGET through the runtime, and the position strings refused.
#include <cstring>

#include "drivers/sql/tests/backend/walk_fixture.h"
#include "runtime/core/stack.h"

namespace vel::sqltest {
namespace {

uint32_t word_at(const std::string& s, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

TEST_F(WalkTest, PositionLayout) {
  ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  t->set_key(1);
  for (int i = 0; i < 12; ++i) ASSERT_EQ(t->next(), 0);
  // In the identifying key: one part (4-byte ID and its NULL flag).
  const std::string p1 = t->position(1);
  ASSERT_EQ(p1.size(), 4u + 5u + 5u);
  EXPECT_EQ(word_at(p1, 0), p1.size());
  EXPECT_EQ(word_at(p1, 4), 10u);
  EXPECT_EQ(p1[8], 1);
  EXPECT_EQ(static_cast<int32_t>(word_at(p1, 9)), 12);
  EXPECT_EQ(p1[13], 0);
  // In another key: the identifying key's part first, then the key's own.
  const std::string p4 = t->position(4);
  ASSERT_EQ(p4.size(), 4u + 10u + (5u + 5u + 5u));
  EXPECT_EQ(p4[8], 1);
  EXPECT_EQ(p4[4 + 10 + 4], 4);
  EXPECT_TRUE(trace_has(trace_path, "Position Buffer: "));
  // The file's position is the identifying key's.
  EXPECT_EQ(t->position(), p1);
}

TEST_F(WalkTest, ResetAndRegetRestoreTheRow) {
  ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  t->set_key(4);
  for (int i = 0; i < 12; ++i) ASSERT_EQ(t->next(), 0);
  const int32_t id = (*t)->id;
  const std::string pos = t->position(4);
  t->set_key(1);
  t->next();
  ASSERT_NE((*t)->id, id);
  // RESET starts a walk at the position, inclusive.
  ASSERT_EQ(t->reset(4, pos), 0) << Vel$FILEERRORMSG();
  ASSERT_EQ(t->next(), 0);
  EXPECT_EQ((*t)->id, id);
  ASSERT_EQ(t->next(), 0);
  EXPECT_EQ((*t)->id, id - 1);  // BY_DAY runs backwards in time
  // REGET reads the very row again.
  (*t)->id = 0;
  std::memset((*t)->name, ' ', sizeof (*t)->name);
  ASSERT_EQ(t->reget(4, pos), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ((*t)->id, id);
  EXPECT_EQ(utf8_name(t->rec()), walk_name(id));
  ASSERT_EQ(t->reget(t->position()), 0);
  EXPECT_EQ((*t)->id, id);
  // A row that is gone: 35.
  raw.exec("DELETE FROM " + table_name + " WHERE id = " + std::to_string(id));
  EXPECT_EQ(t->reget(4, pos), 35);
}

TEST_F(WalkTest, BadPositionsAreRefused) {
  ASSERT_EQ(open(), 0) << Vel$FILEERRORMSG();
  t->set_key(1);
  t->next();
  const std::string p1 = t->position(1);
  const std::string p2 = t->position(2);
  const std::string p4 = t->position(4);
  EXPECT_EQ(t->reset(4, p1.substr(0, 6)), 78);
  EXPECT_NE(std::string(Vel$FILEERRORMSG()).find("Size of passed buffer is too small"), std::string::npos);
  EXPECT_EQ(t->reset(4, p1), 78);  // too short for the key
  EXPECT_EQ(t->reset(4, p2), 78);  // a position of another key
  EXPECT_NE(std::string(Vel$FILEERRORMSG()).find("Resetting on key BY_DAY using Position from key BY_NAME"),
            std::string::npos);
  std::string damaged = p4;
  damaged[0] = static_cast<char>(damaged[0] + 1);
  EXPECT_EQ(t->reset(4, damaged), 78);
  EXPECT_NE(std::string(Vel$FILEERRORMSG()).find("File Size wrong"), std::string::npos);
  EXPECT_EQ(t->reget(2, p4), 78);
  EXPECT_TRUE(trace_has(trace_path, "Reset Buffer: "));
  EXPECT_TRUE(trace_has(trace_path, "using Position from key BY_NAME"));
}

}  // namespace
}  // namespace vel::sqltest
