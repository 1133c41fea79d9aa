// Damaged files: every damage gives a clear error, never a crash or a hang.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "drivers/dat/bytes.h"
#include "drivers/dat/cursor.h"
#include "drivers/dat/table.h"
#include "drivers/dat/tests/schemas.h"
#include "drivers/dat/tests/test_util.h"

namespace vel::dat {
namespace {

using testing::read_file;
using testing::write_file;

// Each test starts from a two_keys table with 200 records. Each record is 38 bytes, with i in its
// first four bytes in native byte order, zeros in bytes 34..37, and a 600-byte memo.
class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("B.DAT");
    s_ = testing::two_keys();
    ASSERT_TRUE(Table::create(path_, s_).ok());
    Table t;
    ASSERT_TRUE(t.open(path_, s_, {}).ok());
    for (int i = 1; i <= 200; ++i) {
      std::vector<uint8_t> r(38, ' ');
      memcpy(r.data(), &i, 4);
      memset(r.data() + 34, 0, 4);
      std::string memo(600, 'q');
      uint32_t rn;
      ASSERT_TRUE(t.add(r.data(), memo.data(), true, &rn).ok());
    }
  }
  // Reads the whole named file, lets fn change the bytes, and writes the result back.
  void damage(const char* file, const std::function<void(std::vector<uint8_t>&)>& fn) {
    auto b = read_file(dir_.file(file));
    fn(b);
    write_file(dir_.file(file), b);
  }
  // Opens and reads everything; returns the first error.
  Status open_and_walk() {
    Table t;
    DAT_TRY(t.open(path_, s_, {}));
    std::vector<uint8_t> rec(38);
    std::string memo(600, ' ');
    // Every slot and its memo are read, then every key is walked to its end, so damage anywhere is
    // reached.
    for (uint32_t r = 1; r <= t.header().slots; ++r) {
      uint8_t st;
      uint32_t first;
      DAT_TRY(t.read(r, &st, &first, rec.data()));
      DAT_TRY(t.read_memo(first, memo.data()));
    }
    for (int k = 0; k < t.key_count(); ++k) {
      BTree* tree;
      DAT_TRY(t.tree(k, &tree));
      KeyCursor c;
      c.start();
      const uint8_t* e;
      do {
        // The walk ends when next() gives a null entry.
        DAT_TRY(c.next(*tree, &e));
      } while (e);
    }
    return {};
  }
  testing::TempDir dir_;
  std::string path_;
  Schema s_;
};

TEST_F(BadInput, DamagedFilesGiveClearErrors) {
  struct Case {
    const char* what;
    const char* file;
    std::function<void(std::vector<uint8_t>&)> damage;
    int code;
    const char* detail;  // nullptr: any
  };
  // Each case names the file to damage, the edit, and the expected code and detail.
  const Case cases[] = {
      {"signature", "B.DAT", [](auto& b) { b[0] = 0; }, kInvalidDataFile, nullptr},
      {"header cut short", "B.DAT", [](auto& b) { b.resize(40); }, kInvalidDataFile, nullptr},
      {"data start past the descriptors", "B.DAT", [](auto& b) { put32(b.data() + 21, 5000); }, kInvalidDataFile, nullptr},
      {"data start of 3 GB", "B.DAT", [](auto& b) { put32(b.data() + 21, 0xCACACACA); }, kInvalidDataFile, "descriptors"},
      {"slots cut short", "B.DAT", [](auto& b) { b.resize(b.size() - 20); }, kInvalidDataFile, nullptr},
      {"key file missing", "B.K02", [](auto& b) { b.clear(); }, kInvalidKeyFile, "2"},
      {"key entry count", "B.K01", [](auto& b) { put32(b.data() + 4, 7); }, kInvalidKeyFile, "1"},
      {"key root past the page count", "B.K01", [](auto& b) { put32(b.data(), 999); }, kInvalidKeyFile, "1"},
      {"child page past the page count", "B.K01",
       [](auto& b) {
         const uint32_t root = get32(b.data());
         put32(b.data() + root * kPageSize + 13, 5000);
       }, kInvalidKeyFile, "1"},
      {"key file shorter than its page count", "B.K02", [](auto& b) { b.resize(3 * kPageSize); }, kInvalidKeyFile, "2"},
      {"memo chain that loops", "B.MEM",
       [](auto& b) { put32(b.data() + memo_block_offset(2), 1); }, kInvalidDataFile, nullptr},
      {"memo block past the end", "B.MEM",
       [](auto& b) { put32(b.data() + memo_block_offset(1), 99999); }, kInvalidDataFile, nullptr},
      {"memo signature", "B.MEM", [](auto& b) { b[0] = 'x'; }, kInvalidDataFile, nullptr},
  };
  for (const Case& c : cases) {
    // SetUp runs again before each case, so each damage is applied to a newly built table rather
    // than one already damaged.
    SetUp();
    damage(c.file, c.damage);
    // The key-file case clears B.K02 and then deletes it, so the open finds no key file at all.
    if (std::string(c.file) == "B.K02" && read_file(dir_.file("B.K02")).empty()) std::remove(dir_.file("B.K02").c_str());
    Status st = open_and_walk();
    EXPECT_EQ(st.code, c.code) << c.what << ": " << st.detail;
    if (c.detail) {
      EXPECT_EQ(st.detail, c.detail) << c.what;
    }
  }
}

TEST_F(BadInput, DamagedTransactionFileIsReportedAndKept) {
  // A file log naming a transaction file whose length field runs past its end: the
  // rollback cannot be trusted, so the open fails with 65 and both files stay.
  const std::string tr = dir_.file("stopped.TR$"), log = dir_.file("B.LOG");
  write_file(tr, testing::hex("56545231 00FFFFFF 0102030405060708"));
  // The log's content is the transaction file's path.
  write_file(log, std::vector<uint8_t>(tr.begin(), tr.end()));
  const auto before = read_file(path_);
  Table t;
  EXPECT_EQ(t.open(path_, s_, {}).code, kRollbackFailed);
  // The data file must stay byte for byte as it was.
  EXPECT_EQ(read_file(path_), before);
  EXPECT_FALSE(read_file(tr).empty());
  EXPECT_FALSE(read_file(log).empty());
}

TEST_F(BadInput, LeafChainLoopIsReportedNotFollowed) {
  damage("B.K01", [](auto& b) {
    // Make the last leaf point back to the first one.
    const uint32_t last = get32(b.data() + 12);
    put32(b.data() + last * kPageSize + 1, 1);
  });
  Table t;
  OpenMode m;
  ASSERT_TRUE(t.open(path_, s_, m).ok());
  BTree* tree;
  ASSERT_TRUE(t.tree(0, &tree).ok());
  KeyCursor c;
  c.start();
  const uint8_t* e = nullptr;
  Status st;
  int steps = 0;
  do {
    st = c.next(*tree, &e);
  } while (st.ok() && e && ++steps < 100000);
  EXPECT_LT(steps, 100000);
  EXPECT_EQ(st.code, kInvalidKeyFile);
  EXPECT_EQ(st.detail, "1");
}

}  // namespace
}  // namespace vel::dat
