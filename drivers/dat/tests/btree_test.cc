// The B+-tree alone against an ordered model: random inserts and erases of entries
// with many equal values, the whole tree checked (treecheck.h) and compared with the
// model along the way; then cursors in both directions.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "drivers/dat/btree.h"
#include "drivers/dat/bytes.h"
#include "drivers/dat/cursor.h"
#include "drivers/dat/treecheck.h"
#include "drivers/dat/tests/test_util.h"

namespace vel::dat {
namespace {

using Entry = std::pair<std::string, uint32_t>;

// Builds a single-part key layout whose entries are a 4-byte record number followed by key_length
// value bytes, which is why the cursors read get32(e) and e + 4. per_page is how many such entries
// fit in kPageRoom; key_length 100 gives entry_length 104.
KeyLayout layout_of(uint16_t key_length) {
  KeyLayout k;
  k.position = 1;
  k.key_length = key_length;
  k.entry_length = key_length + 4;
  k.per_page = static_cast<uint8_t>(kPageRoom / k.entry_length);
  k.file_type = kKeyTypeNulls | kKeyTypeDup;
  CompLayout c;
  c.length = static_cast<uint8_t>(key_length);
  k.comps.push_back(c);
  return k;
}

// Writes v big-endian into the first four bytes and pads the rest with 'x', so byte order of the
// values follows the numeric order of v. With len 4 and v 20 the bytes are 00 00 00 14.
std::string value_of(uint32_t v, size_t len) {
  std::string s(len, 'x');
  for (size_t i = 0; i < 4 && i < len; ++i) s[i] = static_cast<char>(v >> (24 - 8 * i));
  return s;
}

// Collects every entry with check_tree, fails on the first problem it reports, then requires the
// entries to equal the model one by one in the set's (value, record number) order.
void expect_matches(KeyFile& f, const std::set<Entry>& model) {
  std::vector<TreeEntry> got;
  auto problems = check_tree(f, &got);
  ASSERT_TRUE(problems.empty()) << problems.front();
  ASSERT_EQ(got.size(), model.size());
  size_t i = 0;
  for (const auto& [v, r] : model) {
    ASSERT_EQ(got[i].value, v) << "at " << i;
    ASSERT_EQ(got[i].recno, r) << "at " << i;
    ++i;
  }
}

class BTreeModel : public ::testing::TestWithParam<uint16_t> {};

TEST_P(BTreeModel, RandomInsertEraseMatchesModel) {
  testing::TempDir dir;
  const uint16_t len = GetParam();
  KeyLayout k = layout_of(len);
  KeyFile f;
  ASSERT_TRUE(f.create(dir.file("t.K01"), k).ok());
  f.set_write_through(false);
  BTree tree(f);
  std::set<Entry> model;
  // Seeded with the entry length, so each parameter runs its own repeatable sequence.
  std::mt19937 rng(len);
  uint32_t next_recno = 1;
  for (int step = 1; step <= 6000; ++step) {
    // Erases take 30% of the steps in the first half and 60% after, so the tree first grows and
    // then mostly shrinks.
    const bool erase = !model.empty() && rng() % 100 < (step < 3000 ? 30 : 60);
    if (erase) {
      auto it = model.begin();
      std::advance(it, rng() % model.size());
      bool found = false;
      ASSERT_TRUE(tree.erase(reinterpret_cast<const uint8_t*>(it->first.data()), it->second, &found).ok());
      ASSERT_TRUE(found);
      model.erase(it);
    } else {
      // Few distinct values: long runs of duplicates across pages.
      const std::string v = value_of(rng() % 40, len);
      // A third of the inserts reuse an earlier record number, so a pair already present can be
      // drawn; it is skipped because the model holds each pair only once.
      const uint32_t r = rng() % 3 == 0 ? (rng() % next_recno) + 1 : next_recno++;
      if (model.count({v, r})) continue;
      ASSERT_TRUE(tree.insert(reinterpret_cast<const uint8_t*>(v.data()), r).ok());
      model.insert({v, r});
    }
    // Every 100 steps end_op is called before the comparison, so the tree is checked at the end of
    // an operation.
    if (step % 100 == 0) {
      ASSERT_TRUE(f.end_op().ok());
      expect_matches(f, model);
    }
  }
  ASSERT_TRUE(f.flush().ok());
  // Reopened from disk, the tree is the same.
  ASSERT_TRUE(f.close().ok());
  // Reopened with the same layout, so a match shows the pages written by flush hold the whole
  // tree.
  ASSERT_TRUE(f.open(dir.file("t.K01"), true, k).ok());
  expect_matches(f, model);

  // Cursors: forwards, backwards, and from a value.
  BTree t2(f);
  KeyCursor c;
  // After start, next walks from the first entry; after the second start, prev walks from the
  // last.
  c.start();
  std::vector<Entry> fwd;
  const uint8_t* e;
  while (c.next(t2, &e).ok() && e)
    fwd.push_back({std::string(reinterpret_cast<const char*>(e + 4), len), get32(e)});
  EXPECT_EQ(fwd, std::vector<Entry>(model.begin(), model.end()));
  c.start();
  std::vector<Entry> back;
  while (c.prev(t2, &e).ok() && e)
    back.push_back({std::string(reinterpret_cast<const char*>(e + 4), len), get32(e)});
  EXPECT_EQ(back, std::vector<Entry>(model.rbegin(), model.rend()));
  const std::string v = value_of(20, len);
  // Positions at value 20 with record number 0, so next must yield the first entry not below (v,
  // 0), the same one lower_bound finds in the model; if no such entry exists it yields null.
  c.start_at(reinterpret_cast<const uint8_t*>(v.data()), len, 0);
  ASSERT_TRUE(c.next(t2, &e).ok());
  auto lb = model.lower_bound({v, 0});
  if (lb == model.end()) {
    EXPECT_EQ(e, nullptr);
  } else {
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(get32(e), lb->second);
  }
}

INSTANTIATE_TEST_SUITE_P(EntryLengths, BTreeModel, ::testing::Values(4, 30, 120, 245));

TEST(BTree, EmptiedTreeGivesPagesBackAndStaysUsable) {
  testing::TempDir dir;
  KeyLayout k = layout_of(100);  // 4 entries a page: deep trees quickly
  KeyFile f;
  ASSERT_TRUE(f.create(dir.file("t.K01"), k).ok());
  BTree tree(f);
  for (uint32_t r = 1; r <= 300; ++r) {
    std::string v = value_of(r, 100);
    ASSERT_TRUE(tree.insert(reinterpret_cast<const uint8_t*>(v.data()), r).ok());
  }
  EXPECT_GE(f.header().depth, 4);
  // Taken at the peak: emptying must neither shrink the file nor lose the pages, which go to the
  // free chain, and refilling must draw on that chain instead of growing the file.
  const uint32_t pages = f.header().pages;
  for (uint32_t r = 1; r <= 300; ++r) {
    std::string v = value_of(r, 100);
    bool found;
    ASSERT_TRUE(tree.erase(reinterpret_cast<const uint8_t*>(v.data()), r, &found).ok());
    ASSERT_TRUE(found);
  }
  EXPECT_EQ(f.header().entries, 0u);
  EXPECT_EQ(f.header().depth, 1);
  EXPECT_EQ(f.header().pages, pages);
  EXPECT_NE(f.header().free_head, 0u);
  EXPECT_TRUE(check_tree(f).empty());
  // Reused pages come from the free chain: the page count does not grow.
  for (uint32_t r = 1; r <= 300; ++r) {
    std::string v = value_of(r, 100);
    ASSERT_TRUE(tree.insert(reinterpret_cast<const uint8_t*>(v.data()), r).ok());
  }
  EXPECT_EQ(f.header().pages, pages);
  EXPECT_TRUE(check_tree(f).empty());
}

}  // namespace
}  // namespace vel::dat
