// Reading through the runtime: BOF (2) and EOF (14), GET by key position (17), the SET
// forms from a record number or entry (43, 46, 47), NOMEMO (65), CLEAR (82), saved
// read states (98, 99, 102) and the comparison with RECORDS (95).
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "drivers/dat/tests/kes_fixture.h"

namespace vel::dat::testing {
namespace {

class Reading : public KesTest {
 protected:
  // Ids 10, 20, 30, 40 in records 1..4; record 2 deleted when `with_hole`.
  void fill(bool with_hole = false) {
    add(40, "d", 1);
    add(20, "b", 1);
    add(30, "c", 1);
    add(10, "a", 1);
    if (with_hole) {
      ASSERT_EQ(t_->get_pointer(2), 0);
      ASSERT_EQ(t_->erase(), 0);
    }
  }
  intptr_t flag(int op) {
    intptr_t v = -1;
    EXPECT_EQ(run_op(*t_, op, {}, nullptr, &v), 0) << vel::error_text();
    return v;
  }
  std::pair<intptr_t, intptr_t> bof_eof() { return {flag(2), flag(14)}; }
};

TEST_F(Reading, BofAndEofFollowTheSequence) {
  fill(true);  // live: records 1 (40), 3 (30), 4 (10)
  struct Step {
    const char* what;
    std::function<int(vel::files::File&)> act;
    intptr_t bof, eof;
  };
  const Step steps[] = {
      {"SET file", [](auto& t) { return t.set(); }, 0, 0},
      {"first", [](auto& t) { return t.next(); }, 1, 0},
      {"middle", [](auto& t) { return t.next(); }, 0, 0},
      {"last", [](auto& t) { return t.next(); }, 0, 1},
      {"past the end", [](auto& t) { return t.next() == vel::kRecordNotAvailable ? 0 : 1; }, 0, 1},
      {"SET from record 2 (deleted)", [](auto& t) { return t.set_file_pointer(2); }, 0, 0},
      {"SET from record 4", [](auto& t) { return t.set_file_pointer(4); }, 0, 0},
      {"read record 4", [](auto& t) { return t.next(); }, 0, 1},
      {"SET key 1", [](auto& t) { return t.set_key(1); }, 0, 0},
      {"key: first", [](auto& t) { return t.next(); }, 1, 0},
      {"key: second", [](auto& t) { return t.next(); }, 0, 0},
      {"key: last", [](auto& t) { return t.next(); }, 0, 1},
      {"key: back to the middle", [](auto& t) { return t.previous(); }, 0, 0},
  };
  for (const Step& s : steps) {
    ASSERT_EQ(s.act(*t_), 0) << s.what;
    EXPECT_EQ(bof_eof(), std::make_pair(s.bof, s.eof)) << s.what;
  }
  // No sequence, and an empty file: both 1.
  t_->close();
  ASSERT_EQ(t_->open(0x22), 0);
  EXPECT_EQ(bof_eof(), std::make_pair(intptr_t{1}, intptr_t{1})) << "no sequence";
  ASSERT_EQ(t_->empty(), 0);
  ASSERT_EQ(t_->set_key(1), 0);
  EXPECT_EQ(bof_eof(), std::make_pair(intptr_t{1}, intptr_t{1})) << "empty";
}

TEST_F(Reading, GetByKeyPosition) {
  fill();
  struct Case {
    int key;
    int32_t entry;
    int code;
    int32_t id;
  };
  const Case cases[] = {
      {1, 1, 0, 10}, {1, 2, 0, 20}, {1, 4, 0, 40}, {1, 5, vel::kRecordNotFound, 0},
      {1, 0, vel::kRecordNotFound, 0}, {1, -3, vel::kRecordNotFound, 0}, {2, 1, 0, 10}, {2, 3, 0, 30},
  };
  for (const Case& c : cases) {
    (*t_)->id = 0;
    EXPECT_EQ(t_->get_entry(c.key, c.entry), c.code) << c.key << "/" << c.entry;
    if (c.code == 0) EXPECT_EQ((*t_)->id, c.id) << c.key << "/" << c.entry;
  }
}

TEST_F(Reading, SetFromARecordNumberOrAnEntry) {
  fill(true);
  auto ids = [&](bool forward = true, int n = 10) {
    std::vector<int32_t> out;
    for (int i = 0; i < n && (forward ? t_->next() : t_->previous()) == 0; ++i) out.push_back((*t_)->id);
    return out;
  };
  using V = std::vector<int32_t>;
  // 43: record-number order from a record number (a deleted one is passed over).
  ASSERT_EQ(t_->set_file_pointer(3), 0);
  EXPECT_EQ(ids(), (V{30, 10}));
  ASSERT_EQ(t_->set_file_pointer(2), 0);
  EXPECT_EQ(ids(), (V{30, 10}));
  ASSERT_EQ(t_->set_file_pointer(3), 0);
  EXPECT_EQ(ids(false), (V{30, 40}));
  ASSERT_EQ(t_->set_file_pointer(-5), 0);  // taken as 0: from the start
  EXPECT_EQ(ids(), (V{40, 30, 10}));
  ASSERT_EQ(t_->set_file_pointer(99), 0);
  EXPECT_EQ(ids(), V{});
  // 46: key order from entry n.
  ASSERT_EQ(t_->set_key_entry(1, 2), 0);
  EXPECT_EQ(ids(), (V{30, 40}));
  ASSERT_EQ(t_->set_key_entry(1, 2), 0);
  EXPECT_EQ(ids(false), (V{30, 10}));
  ASSERT_EQ(t_->set_key_entry(1, 0), 0);
  EXPECT_EQ(ids(), (V{10, 30, 40}));
  ASSERT_EQ(t_->set_key_entry(1, 9), 0);  // past the last entry
  EXPECT_EQ(ids(), V{});
  ASSERT_EQ(t_->set_key_entry(1, 9), 0);
  EXPECT_EQ(ids(false, 1), V{40});
  // 47: from the buffer's key value and a record number, among equal values.
  for (int id : {51, 52, 53, 54}) add(id, "isto", 7);  // records 5..8, one value in key 2
  vel::set_string_field((*t_)->naziv, 30, "ISTO");
  (*t_)->datum = 7;
  // Key 2 order: a (10), c (30), d (40), then ISTO in records 5..8.
  ASSERT_EQ(t_->set_key_value_pointer(2, 7), 0);
  EXPECT_EQ(ids(), (V{53, 54}));
  ASSERT_EQ(t_->set_key_value_pointer(2, 0), 0);  // 0 or less: from the first of the value
  EXPECT_EQ(ids(), (V{51, 52, 53, 54}));
  ASSERT_EQ(t_->set_key_value_pointer(2, 7), 0);
  EXPECT_EQ(ids(false), (V{53, 52, 51, 40, 30, 10}));
}

TEST_F(Reading, NomemoReadsAndWritesWithoutTheMemo) {
  add(1, "a", 1, "prva");
  add(2, "b", 1, "druga");
  vel::set_string_field(t_->memo(0), 300, "u baferu");
  ASSERT_EQ(run_op(*t_, 65), 0);
  ASSERT_EQ(t_->get_pointer(1), 0);
  EXPECT_EQ(memo_text(), "u baferu") << "NOMEMO: the memo is not read";
  // A PUT after it leaves the memo file alone, whatever the buffer holds.
  const auto memo_file = read_file(dir_.file("kestrane.MEM"));
  vel::set_string_field((*t_)->naziv, 30, "promenjen");
  ASSERT_EQ(t_->put(), 0);
  EXPECT_EQ(read_file(dir_.file("kestrane.MEM")), memo_file);
  // Only the next read: the one after reads the memo again.
  ASSERT_EQ(t_->get_pointer(1), 0);
  EXPECT_EQ(memo_text(), "prva");
  EXPECT_EQ(vel::clip(std::string_view((*t_)->naziv, 30)), "promenjen");
}

TEST_F(Reading, ClearBlanksTheRecordAndTheMemo) {
  add(5, "ime", 9, "beleška");
  struct Case {
    int32_t how;
    int32_t id;
    char text_byte;
  };
  const Case cases[] = {{0, 0, ' '}, {1, INT32_MAX, '\xFF'}, {-1, INT32_MIN, '\0'}};
  for (const Case& c : cases) {
    ASSERT_EQ(t_->get_pointer(1), 0);
    Drv_ARG a{};
    a.value = c.how;
    ASSERT_EQ(run_op(*t_, 82, a), 0) << c.how;
    EXPECT_EQ((*t_)->id, c.id) << c.how;
    EXPECT_EQ((*t_)->naziv[0], c.text_byte) << c.how;
    EXPECT_EQ(std::string(t_->memo(0), 300), std::string(300, ' ')) << c.how;
  }
  // A PUT of the cleared buffer writes the blank memo.
  ASSERT_EQ(t_->get_pointer(1), 0);
  ASSERT_EQ(run_op(*t_, 82), 0);
  (*t_)->id = 5;
  ASSERT_EQ(t_->put(), 0);
  ASSERT_EQ(t_->get_pointer(1), 0);
  EXPECT_EQ(memo_text(), "");
}

TEST_F(Reading, SavedStatesPutTheWalkBack) {
  for (int id = 1; id <= 6; ++id) add(id * 10, "x", id);
  ASSERT_EQ(t_->set_key(1), 0);
  ASSERT_EQ(t_->next(), 0);
  ASSERT_EQ(t_->next(), 0);  // at 20
  const intptr_t saved = t_->save_state();
  ASSERT_NE(saved, 0);
  ASSERT_EQ(t_->next(), 0);
  ASSERT_EQ(t_->next(), 0);
  EXPECT_EQ((*t_)->id, 40);
  ASSERT_EQ(t_->restore_state(saved), 0) << vel::error_text();
  EXPECT_EQ((*t_)->id, 20);
  ASSERT_EQ(t_->next(), 0);
  EXPECT_EQ((*t_)->id, 30);
  // Over a CLOSE and OPEN: the walk goes on from the saved record.
  t_->close();
  ASSERT_EQ(t_->open(0x22), 0);
  ASSERT_EQ(t_->restore_state(saved), 0) << vel::error_text();
  ASSERT_EQ(t_->next(), 0);
  EXPECT_EQ((*t_)->id, 30);
  ASSERT_EQ(t_->free_state(saved), 0);
  // The driver's own handles: an unknown one is 78, another file's 47.
  intptr_t mine = 0, theirs = 0;
  ASSERT_EQ(run_op(*t_, 98, {}, nullptr, &mine), 0);
  vel::files::TableDecl d = kes_decl(dir_.file("other.dat"));
  vel::files::Table<Kes> other(d);
  ASSERT_EQ(other.create(), 0);
  ASSERT_EQ(other.open(0x22), 0);
  ASSERT_EQ(run_op(other, 98, {}, nullptr, &theirs), 0);
  Drv_ARG a{};
  a.value = theirs;
  EXPECT_EQ(run_op(*t_, 99, a), vel::kInvalidRecordDeclaration);
  a.value = mine;
  EXPECT_EQ(run_op(*t_, 102, a), 0);
  EXPECT_EQ(run_op(*t_, 99, a), vel::kInvalidParameter) << "freed";
  a.value = 12345;
  EXPECT_EQ(run_op(*t_, 102, a), vel::kInvalidParameter) << "never given";
  a.value = theirs;
  EXPECT_EQ(run_op(other, 102, a), 0);
}

TEST_F(Reading, CompareWithRecords) {
  fill();
  ASSERT_EQ(t_->records(), 4);
  const std::pair<intptr_t, intptr_t> cases[] = {{-1, 1}, {0, 1}, {3, 1}, {4, 0}, {5, 0}};
  for (const auto& [n, want] : cases) {
    Drv_ARG a{};
    a.value = n;
    intptr_t v = -1;
    ASSERT_EQ(run_op(*t_, 95, a, nullptr, &v), 0);
    EXPECT_EQ(v, want) << n;
  }
}

}  // namespace
}  // namespace vel::dat::testing
