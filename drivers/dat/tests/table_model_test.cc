// Records and keys against a model: thousands of random ADD, PUT and DELETE on a
// table with a unique LONG key and a key with duplicates (name without case, day
// descending), compared every hundred steps with std::multimap orderings of the
// model's records, and the whole table checked (tablecheck.h). Then BUILD, PACK and
// EMPTY keep what the model says.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

#include "drivers/dat/bytes.h"
#include "drivers/dat/cursor.h"
#include "drivers/dat/table.h"
#include "drivers/dat/tablecheck.h"
#include "drivers/dat/tests/schemas.h"
#include "drivers/dat/tests/test_util.h"
#include "runtime/core/text.h"

namespace vel::dat {
namespace {

struct Rec {
  int32_t id;
  std::string name;  // 30 bytes
  int32_t day;
  std::string memo;  // 600 bytes
};

std::vector<uint8_t> bytes_of(const Rec& r) {
  std::vector<uint8_t> b(38);
  memcpy(b.data(), &r.id, 4);
  memcpy(b.data() + 4, r.name.data(), 30);
  memcpy(b.data() + 34, &r.day, 4);
  return b;
}

// Walks key k with a cursor and returns the record numbers in key order.
std::vector<uint32_t> walk(Table& t, int k, bool backwards = false) {
  BTree* tree;
  EXPECT_TRUE(t.tree(k, &tree).ok());
  KeyCursor c;
  c.start();
  std::vector<uint32_t> out;
  const uint8_t* e;
  while ((backwards ? c.prev(*tree, &e) : c.next(*tree, &e)).ok() && e) out.push_back(get32(e));
  return out;
}

class TableModel : public ::testing::Test {
 protected:
  void expect_model() {
    // Unique key: by id.
    std::map<int32_t, uint32_t> by_id;
    // Key with duplicates: (upper name, day descending, record number).
    std::multimap<std::tuple<std::string, int64_t, uint32_t>, uint32_t> by_name;
    for (const auto& [r, rec] : model_) {
      by_id[rec.id] = r;
      // Without case, in alphabetical order: the collation weights of the upper case.
      std::string name = upper(rec.name);
      to_collation(name.data(), name.size());
      by_name.insert({{name, -static_cast<int64_t>(rec.day), r}, r});
    }
    std::vector<uint32_t> want_id, want_name;
    for (auto& [k, r] : by_id) want_id.push_back(r);
    for (auto& [k, r] : by_name) want_name.push_back(r);
    ASSERT_EQ(walk(t_, 0), want_id);
    ASSERT_EQ(walk(t_, 1), want_name);
    auto problems = check_table(t_);
    ASSERT_TRUE(problems.empty()) << problems.front();
    ASSERT_EQ(t_.header().live(), model_.size());
  }

  Rec random_rec() {
    static const char* names[] = {"Petrović", "petrović", "Đurić", "Čolić", "Ana", "ana", "Zoran"};
    Rec r;
    r.id = static_cast<int32_t>(rng_() % 5000) - 2500;
    r.name = utf8_to_cp1250(names[rng_() % 7]);
    r.name.resize(30, ' ');
    r.day = static_cast<int32_t>(rng_() % 20);
    r.memo.assign(600, ' ');
    if (rng_() % 2) {
      const size_t n = rng_() % 600;
      r.memo.replace(0, n, std::string(n, 'm'));
    }
    return r;
  }

  void SetUp() override {
    path_ = dir_.file("MODEL.DAT");
    schema_ = testing::two_keys();
    schema_.reclaim = true;
    ASSERT_TRUE(Table::create(path_, schema_).ok());
    ASSERT_TRUE(t_.open(path_, schema_, {}).ok());
  }

  testing::TempDir dir_;
  std::string path_;
  Schema schema_;
  Table t_;
  std::map<uint32_t, Rec> model_;
  std::mt19937 rng_{42};
};

TEST_F(TableModel, RandomAddPutDeleteMatchModel) {
  std::map<int32_t, uint32_t> ids;
  for (int step = 1; step <= 4000; ++step) {
    const int op = rng_() % 10;
    if (op < 5 || model_.empty()) {  // ADD
      Rec r = random_rec();
      uint32_t rn;
      Status st = t_.add(bytes_of(r).data(), r.memo.data(), true, &rn);
      if (ids.count(r.id)) {
        ASSERT_EQ(st.code, kDuplicateKey);
        ASSERT_EQ(t_.last_duplicate_key(), -1 + 1);  // the unique key, stored key 0
      } else {
        ASSERT_TRUE(st.ok()) << st.code;
        model_[rn] = r;
        ids[r.id] = rn;
      }
    } else if (op < 8) {  // PUT
      auto it = model_.begin();
      std::advance(it, rng_() % model_.size());
      Rec r = random_rec();
      if (rng_() % 3 == 0) r.id = it->second.id;  // keep the unique value
      Status st = t_.put(it->first, bytes_of(r).data(), r.memo.data(), false);
      if (ids.count(r.id) && ids[r.id] != it->first) {
        ASSERT_EQ(st.code, kDuplicateKey);
      } else {
        ASSERT_TRUE(st.ok()) << st.code;
        ids.erase(it->second.id);
        ids[r.id] = it->first;
        it->second = r;
      }
    } else {  // DELETE
      auto it = model_.begin();
      std::advance(it, rng_() % model_.size());
      ASSERT_TRUE(t_.remove(it->first).ok());
      ids.erase(it->second.id);
      model_.erase(it);
    }
    if (step % 100 == 0) {
      ASSERT_TRUE(t_.end({}).ok());
      ASSERT_NO_FATAL_FAILURE(expect_model()) << "step " << step;
    }
  }
  // Records and memos read back as written.
  for (const auto& [rn, r] : model_) {
    std::vector<uint8_t> b(38);
    uint8_t st;
    uint32_t first;
    ASSERT_TRUE(t_.read(rn, &st, &first, b.data()).ok());
    ASSERT_EQ(b, bytes_of(r));
    std::string m(600, '\0');
    ASSERT_TRUE(t_.read_memo(first, m.data()).ok());
    ASSERT_EQ(m, r.memo) << rn;
  }
  // Reopened, then rebuilt bottom-up, then packed: the same records in the same
  // key orders.
  t_.close();
  ASSERT_TRUE(t_.open(path_, schema_, {}).ok());
  ASSERT_NO_FATAL_FAILURE(expect_model());
  ASSERT_TRUE(t_.build(-1).ok());
  ASSERT_NO_FATAL_FAILURE(expect_model());
  auto backwards = walk(t_, 1, true);
  auto forwards = walk(t_, 1);
  std::reverse(backwards.begin(), backwards.end());
  EXPECT_EQ(backwards, forwards);
  std::vector<Rec> before;
  for (uint32_t rn : walk(t_, 0)) before.push_back(model_[rn]);
  ASSERT_TRUE(t_.pack().ok());
  EXPECT_EQ(t_.header().deleted, 0u);
  EXPECT_EQ(t_.header().slots, before.size());
  EXPECT_TRUE(check_table(t_).empty());
  size_t i = 0;
  for (uint32_t rn : walk(t_, 0)) {
    std::vector<uint8_t> b(38);
    uint8_t st;
    uint32_t first;
    ASSERT_TRUE(t_.read(rn, &st, &first, b.data()).ok());
    ASSERT_EQ(b, bytes_of(before[i]));
    std::string m(600, '\0');
    ASSERT_TRUE(t_.read_memo(first, m.data()).ok());
    ASSERT_EQ(m, before[i].memo) << "record " << rn << " memo block " << first << " nul at " << m.find('\0');
    ++i;
  }
  ASSERT_TRUE(t_.empty().ok());
  EXPECT_EQ(t_.header().live(), 0u);
  uint64_t size;
  ASSERT_TRUE(t_.file_size(&size).ok());
  EXPECT_EQ(size, t_.header().data_start);
  EXPECT_TRUE(check_table(t_).empty());
}

TEST_F(TableModel, BuildReportsDuplicatesOfAUniqueKey) {
  // APPEND leaves the keys alone, so two records with one id can be stored.
  Rec a = random_rec(), b = random_rec();
  a.id = b.id = 77;
  uint32_t rn;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(t_.add(bytes_of(random_rec()).data(), nullptr, false, &rn).ok());
  ASSERT_TRUE(t_.add(bytes_of(a).data(), nullptr, false, &rn).ok());
  EXPECT_EQ(rn, 3u);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(t_.add(bytes_of(random_rec()).data(), nullptr, false, &rn).ok());
  ASSERT_TRUE(t_.add(bytes_of(b).data(), nullptr, false, &rn).ok());
  EXPECT_EQ(rn, 9u);
  Status st = t_.build(-1);
  EXPECT_EQ(st.code, kDuplicateKey);
  auto report = testing::read_file(dir_.file("MODEL.BLD"));
  const std::string text(report.begin(), report.end());
  EXPECT_NE(text.find("Duplicate record numbers for: " + dir_.file("MODEL.K01")), std::string::npos) << text;
  EXPECT_NE(text.find("Record number: 3\nRecord number: 9\n\n"), std::string::npos) << text;
  // Both keys were built all the same.
  BTree* tree;
  ASSERT_TRUE(t_.tree(0, &tree).ok());
  EXPECT_EQ(tree->file().header().entries, 9u);
}

}  // namespace
}  // namespace vel::dat
