// Queues: positions, keys, ordered inserts, searches, put/delete/free, the error
// state, and a randomised check against a plain vector.
#include "runtime/core/queue.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>

#include <gtest/gtest.h>

#include "runtime/core/error.h"
#include "runtime/core/text.h"

namespace vel {
namespace {

// The test record:          field  type      offset size
//   Q:ID      LONG             1    Long        0     4
//   Q:NAME    STRING(10)       2    String      4    10
//   Q:DATUM   LONG (date)      3    Date       14     4
//   Q:KIND    BYTE             4    Byte       18     1
//   Q:AMOUNT  REAL             5    Real       19     8
//   Q:CODE    CSTRING(6)       6    CString    27     6
//   Q:SUM     DECIMAL(9,2)     7    Decimal    33     5
constexpr uint32_t kRecordSize = 38;
// Field numbers are 1-based in declaration order, so a number n names test_fields()[n - 1]; in a
// key a negative number sorts that field descending, as in {-kName}.
enum : int32_t { kId = 1, kName, kDatum, kKind, kAmount, kCode, kSum };

// Offsets and sizes follow the table above; the last value is the count of decimal places, nonzero
// only for Q:SUM. SortMatchesCompareField reads this same vector, so the queue and the reference
// comparator see one layout.
std::vector<QueueField> test_fields() {
  return {{"Q:ID", Type::Long, 0, 4, 0},         {"Q:NAME", Type::String, 4, 10, 0},
          {"Q:DATUM", Type::Date, 14, 4, 0},     {"Q:KIND", Type::Byte, 18, 1, 0},
          {"Q:AMOUNT", Type::Real, 19, 8, 0},    {"Q:CODE", Type::CString, 27, 6, 0},
          {"Q:SUM", Type::Decimal, 33, 5, 2}};
}

// One record's values in plain C++ types, which set() packs into the buffer. The defaults let a
// test give only an id, leaving the name and code empty and the sum "0".
struct Row {
  Row(int32_t id_, std::string name_ = {}, int32_t datum_ = 0, uint8_t kind_ = 0,
      double amount_ = 0, std::string code_ = {}, const char* sum_ = "0")
      : id(id_), name(std::move(name_)), datum(datum_), kind(kind_), amount(amount_),
        code(std::move(code_)), sum(sum_) {}
  int32_t id;
  std::string name;
  int32_t datum;
  uint8_t kind;
  double amount;
  std::string code;
  // Kept as text and parsed in set(), so "-3.50" and "-3.5" can be written as two spellings of one
  // value.
  const char* sum;
};

class QueueTest : public ::testing::Test {
 protected:
  // Zeroing buf_ before create means every unset byte starts at zero, which matters because later
  // checks memcmp whole 38-byte records.
  void SetUp() override {
    std::memset(buf_, 0, sizeof buf_);
    int error = -1;
    // error starts at -1 so the assertion proves create wrote 0 rather than leaving it untouched.
    q_ = Queue::create(buf_, kRecordSize, test_fields(), &error);
    ASSERT_NE(q_, nullptr);
    ASSERT_EQ(error, 0);
  }

  // Writes each field of r at its table offset; memcpy stores the long, date and real in host byte
  // order, and the decimal is packed into 5 bytes with 2 places. A parse or pack failure fails the
  // test through ASSERT.
  void set(const Row& r) {
    std::memcpy(buf_, &r.id, 4);
    set_string_field(buf_ + 4, 10, r.name);
    std::memcpy(buf_ + 14, &r.datum, 4);
    buf_[18] = static_cast<char>(r.kind);
    std::memcpy(buf_ + 19, &r.amount, 8);
    set_cstring_field(buf_ + 27, 6, r.code);
    Decimal d;
    ASSERT_TRUE(Decimal::parse(r.sum, &d));
    ASSERT_TRUE(d.to_packed(buf_ + 33, 5, 2));
  }
  void add(const Row& r) {
    set(r);
    // add() appends the buffer, so every call through this helper lands at the end, whatever the
    // order.
    ASSERT_EQ(q_->add(), 0);
  }
  // Reads the id back from the buffer, e.g. after a GET has copied a record into it.
  int32_t buffer_id() const {
    int32_t id;
    std::memcpy(&id, buf_, 4);
    return id;
  }
  // Reads the id straight from the stored record at a 1-based position, leaving buf_ untouched.
  int32_t id_at(size_t position) const {
    int32_t id;
    std::memcpy(&id, q_->record(position), 4);
    return id;
  }
  // Ids of every record in queue order, positions 1 through records().
  std::vector<int32_t> ids() const {
    std::vector<int32_t> out;
    for (size_t p = 1; p <= q_->records(); ++p) out.push_back(id_at(p));
    return out;
  }

  char buf_[kRecordSize];
  std::unique_ptr<Queue> q_;
};

// A key for a call: QueueKey views the numbers.
struct Key {
  std::vector<int32_t> fields;
  bool ignore_case = false;
  // Builds the QueueKey handed to sort, add_by_key and get_by_key.
  QueueKey view() const { return {fields, ignore_case}; }
};

// --- declaration ------------------------------------------------------------------------

TEST(QueueDeclare, RefusesUnusableDeclarations) {
  char buf[16];
  // Each case declares one field, and error is the code create must set; a null queue is expected
  // exactly when that code is nonzero.
  struct Case { const char* name; uint32_t record_size; QueueField field; int error; };
  // "fits" ends exactly at byte 16 (12 + 4), while "past the record" ends at 17. DECIMAL(5,9) and
  // 3 places in 2 bytes are accepted but 4 places in 2 bytes are refused, and BFLOAT4 accepts 8
  // bytes while BFLOAT8 refuses 6.
  const Case cases[] = {
      {"fits", 16, {"A", Type::Long, 12, 4, 0}, 0},
      {"past the record", 16, {"A", Type::Long, 13, 4, 0}, kInvalidRecordDeclaration},
      {"offset past the record", 16, {"A", Type::String, 17, 1, 0}, kInvalidRecordDeclaration},
      {"size 0", 16, {"A", Type::String, 0, 0, 0}, kInvalidRecordDeclaration},
      {"record size 0", 0, {"A", Type::Byte, 0, 1, 0}, kInvalidRecordDeclaration},
      {"LONG of 2 bytes", 16, {"A", Type::Long, 0, 2, 0}, kInvalidFieldType},
      {"REAL of 4 bytes", 16, {"A", Type::Real, 0, 4, 0}, kInvalidFieldType},
      {"DECIMAL too long", 32, {"A", Type::Decimal, 0, 17, 0}, kInvalidFieldType},
      {"DECIMAL places", 16, {"A", Type::Decimal, 0, 2, 4}, kInvalidFieldType},
      {"DECIMAL all places", 16, {"A", Type::Decimal, 0, 2, 3}, 0},
      {"DECIMAL(5,9)", 16, {"A", Type::Decimal, 0, 5, 9}, 0},
      {"BFLOAT4 as a double", 16, {"A", Type::BFloat4, 0, 8, 0}, 0},
      {"BFLOAT8 of 6 bytes", 16, {"A", Type::BFloat8, 0, 6, 0}, kInvalidFieldType},
      {"MEMO", 16, {"A", Type::Memo, 0, 4, 0}, kInvalidFieldType},
      {"unknown type", 16, {"A", static_cast<Type>(99), 0, 4, 0}, kInvalidFieldType},
  };
  for (const auto& c : cases) {
    int error = -1;
    auto q = Queue::create(buf, c.record_size, {c.field}, &error);
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(q != nullptr, c.error == 0) << c.name;
  }
  int error = -1;
  // A null buffer is refused with the record-declaration error even when there are no fields.
  EXPECT_EQ(Queue::create(nullptr, 16, {}, &error), nullptr);
  EXPECT_EQ(error, kInvalidRecordDeclaration);
}

TEST_F(QueueTest, FieldsByNameAndNumber) {
  // Lookup by name ignores case but needs the whole name, so the prefix "Q:DAT" gives 0.
  EXPECT_EQ(q_->field_number("q:datum"), kDatum);
  EXPECT_EQ(q_->field_number("Q:DAT"), 0);
  add({7, "Ana"});
  add({8, "Bora"});
  // Without a position, field() addresses the buffer. With a position it addresses that stored
  // record, and position 3 of 2, field 0 or field 8 give a null address.
  const FieldRef in_buffer = q_->field(kName);
  EXPECT_EQ(in_buffer.address, buf_ + 4);
  EXPECT_EQ(clip(string_field(static_cast<char*>(q_->field(kName, 1).address), 10)), "Ana");
  EXPECT_EQ(q_->field(kName, 3).address, nullptr);
  EXPECT_EQ(q_->field(0).address, nullptr);
  EXPECT_EQ(q_->field(8).address, nullptr);
}

// --- positions, put, delete, free --------------------------------------------------------

TEST_F(QueueTest, GetByPosition) {
  for (int32_t id : {10, 20, 30, 40, 50}) add({id});
  EXPECT_EQ(q_->records(), 5u);
  // After add, the pointer is at the new record, here the fifth.
  EXPECT_EQ(q_->pointer(), 5u);
  EXPECT_EQ(q_->get(3), 0);
  EXPECT_EQ(buffer_id(), 30);
  EXPECT_EQ(q_->pointer(), 3u);
  // 0, 6 and -1 lie outside 1..5, and 2^40 does not fit in 32 bits; each must be refused rather
  // than reduced to a valid position.
  for (int64_t bad : std::initializer_list<int64_t>{0, 6, -1, int64_t{1} << 40}) {
    set({99});
    EXPECT_EQ(q_->get(bad), kEntryNotFound) << bad;
    EXPECT_EQ(error_code(), kEntryNotFound);
    EXPECT_EQ(buffer_id(), 99) << "a failed GET leaves the buffer";
    EXPECT_EQ(q_->pointer(), 3u);
  }
  EXPECT_EQ(q_->get(1), 0);
  EXPECT_EQ(error_code(), 0) << "success clears the error state";
}

TEST_F(QueueTest, PutAndDeleteTheCurrentRecord) {
  // A fresh queue has no current record, so put and remove both fail.
  EXPECT_EQ(q_->put(), kEntryNotFound) << "no current record yet";
  EXPECT_EQ(q_->remove(), kEntryNotFound);
  for (int32_t id : {1, 2, 3, 4}) add({id});
  ASSERT_EQ(q_->get(2), 0);
  set({22, "changed"});
  EXPECT_EQ(q_->put(), 0);
  EXPECT_EQ(ids(), (std::vector<int32_t>{1, 22, 3, 4}));
  // After remove the pointer stays at 2, which now holds id 3, yet there is no current record: put
  // and a second remove fail instead of acting on id 3.
  EXPECT_EQ(q_->remove(), 0);
  EXPECT_EQ(ids(), (std::vector<int32_t>{1, 3, 4}));
  EXPECT_EQ(q_->pointer(), 2u);
  EXPECT_EQ(q_->put(), kEntryNotFound) << "deleted: no current record";
  EXPECT_EQ(q_->remove(), kEntryNotFound) << "a second DELETE must not take the next record";
  EXPECT_EQ(ids(), (std::vector<int32_t>{1, 3, 4}));
  ASSERT_EQ(q_->get(3), 0);
  EXPECT_EQ(q_->remove(), 0);
  // Removing position 3 (id 4) and appending 5 puts it at the end, giving 1, 3, 5.
  add({5});
  EXPECT_EQ(ids(), (std::vector<int32_t>{1, 3, 5}));
}

TEST_F(QueueTest, FreeEmptiesAndTheQueueIsReusable) {
  for (int32_t id = 1; id <= 100; ++id) add({id});
  // free drops all 100 records and resets the pointer to 0, after which record(1) is null and put
  // fails.
  EXPECT_EQ(q_->free(), 0);
  EXPECT_EQ(q_->records(), 0u);
  EXPECT_EQ(q_->pointer(), 0u);
  EXPECT_EQ(q_->record(1), nullptr);
  EXPECT_EQ(q_->put(), kEntryNotFound);
  add({7});
  EXPECT_EQ(ids(), std::vector<int32_t>{7});
}

// --- keys -----------------------------------------------------------------------------

// Rows with ties and mixed case, in the order added.
std::vector<Row> sample_rows() {
  // Ties are deliberate. Ids 1 and 5 share kind 2 and amount 1.5, names 2/3 and 1/7 differ only in
  // case, and sums -3.50 (id 2) and -3.5 (id 4) are equal.
  return {
      {1, "beta", 300, 2, 1.5, "x2", "10.00"},
      {2, "Alfa", 100, 1, -2.0, "x10", "-3.50"},
      {3, "alfa", 200, 2, 0.25, "", "0"},
      {4, "\xC8" "aj", 100, 1, 7.0, "a", "-3.5"},  // Čaj
      {5, "cvet", 300, 2, 1.5, "b", "1000"},
      {6, "\xE8" "aj", 200, 1, -2.0, "x2", "0.01"},  // čaj
      {7, "Beta", 100, 2, 3.0, "A", "-10"},
  };
}

// name labels failures; expected lists the ids after a stable sort of sample_rows() by key.
struct SortCase {
  const char* name;
  Key key;
  std::vector<int32_t> expected;
};

const std::vector<SortCase>& sort_cases() {
  // Worked case "kind, then date descending": kind 1 holds ids 2 (100), 4 (100) and 6 (200),
  // giving 6, 2, 4 with the tie kept in added order; kind 2 holds 1 (300), 3 (200), 5 (300) and 7
  // (100), giving 1, 5, 3, 7. The decimal case orders numerically (-10 < -3.50 = -3.5 < 0), and
  // the cstring case puts "x10" before "x2" byte by byte.
  static const std::vector<SortCase> cases = {
      {"name, bytes", {{kName}}, {2, 7, 3, 1, 5, 4, 6}},
      {"name without case (stable ties)", {{kName}, true}, {2, 3, 1, 7, 5, 4, 6}},
      {"name descending", {{-kName}}, {6, 4, 5, 1, 3, 7, 2}},
      {"kind, then date descending", {{kKind, -kDatum}}, {6, 2, 4, 1, 5, 3, 7}},
      {"real amount (stable ties)", {{kAmount}}, {2, 6, 3, 1, 5, 7, 4}},
      {"decimal sum", {{kSum}}, {7, 2, 4, 3, 6, 1, 5}},
      {"cstring code", {{kCode}}, {3, 7, 4, 5, 2, 1, 6}},
      {"kind only keeps the added order", {{kKind}}, {2, 4, 6, 1, 3, 5, 7}},
      {"date, then name without case", {{kDatum, kName}, true}, {2, 7, 4, 3, 6, 1, 5}},
  };
  return cases;
}

TEST_F(QueueTest, SortByKeys) {
  for (const auto& c : sort_cases()) {
    // free first, so each case sorts the added order; sorting the previous case's result would
    // change which record wins each tie.
    q_->free();
    for (const Row& r : sample_rows()) add(r);
    EXPECT_EQ(q_->sort(c.key.view()), 0) << c.name;
    EXPECT_EQ(ids(), c.expected) << c.name;
  }
}

// Adding in key order gives the order a stable sort of the same rows gives.
TEST_F(QueueTest, AddByKeyKeepsTheOrder) {
  // Inserting each row by key in added order must give the stable-sort order, so a new record goes
  // after the records it ties with.
  for (const auto& c : sort_cases()) {
    q_->free();
    for (const Row& r : sample_rows()) {
      set(r);
      ASSERT_EQ(q_->add_by_key(c.key.view()), 0) << c.name;
      EXPECT_EQ(buffer_id(), r.id);
      // The pointer names the inserted record, and the buffer still holds it.
      EXPECT_EQ(id_at(q_->pointer()), r.id) << "POINTER is the new record";
    }
    EXPECT_EQ(ids(), c.expected) << c.name;
  }
}

TEST_F(QueueTest, AddByKeyOnAQueueNotInThatOrder) {
  // 5 is the first record that orders after 3, so 3 lands at position 1 even though 1 comes later
  // in the list.
  for (int32_t id : {5, 1, 9}) add({id});
  set({3});
  ASSERT_EQ(q_->add_by_key(Key{{kId}}.view()), 0);
  EXPECT_EQ(ids(), (std::vector<int32_t>{3, 5, 1, 9})) << "before the first record after it";
  // Sorted, then disordered by a PUT: the insert still goes before the first record
  // that orders after the buffer.
  q_->free();
  for (int32_t id : {1, 2, 3, 4, 5}) add({id});
  ASSERT_EQ(q_->sort(Key{{kId}}.view()), 0);
  ASSERT_EQ(q_->get(2), 0);
  set({10});
  ASSERT_EQ(q_->put(), 0);
  set({6});
  ASSERT_EQ(q_->add_by_key(Key{{kId}}.view()), 0);
  // After the put the order is 1, 10, 3, 4, 5; 10 is the first record greater than 6, so 6 goes in
  // at position 2, not after 5 as in a sorted list.
  EXPECT_EQ(ids(), (std::vector<int32_t>{1, 6, 10, 3, 4, 5}));
}

TEST_F(QueueTest, GetByKeyFindsTheFirstEqual) {
  // probe is packed into the buffer, key picks the compared fields, and expected is the id to be
  // found, or 0 for none.
  struct Case { const char* name; Row probe; Key key; int32_t expected; };
  const Case cases[] = {
      {"id", {5}, {{kId}}, 5},
      {"name with case", {0, "alfa"}, {{kName}}, 3},
      {"name without case: first equal", {0, "ALFA"}, {{kName}, true}, 2},
      {"Windows-1250 without case", {0, "\xE8" "AJ"}, {{kName}, true}, 4},
      {"kind and amount", {0, "", 0, 2, 1.5}, {{kKind, kAmount}}, 1},
      {"descending makes no difference", {0, "", 0, 2, 1.5}, {{-kKind, -kAmount}}, 1},
      {"decimal of another scale", {0, "", 0, 0, 0, "", "-3.50"}, {{kSum}}, 2},
      {"not there", {0, "gama"}, {{kName}, true}, 0},
  };
  for (const auto& c : cases) {
    // Each case runs on the added order and again after sorting by the same key; in both, the
    // first equal record must be found, e.g. id 2 before id 3 for "ALFA" without case.
    for (const bool sorted : {false, true}) {
      q_->free();
      for (const Row& r : sample_rows()) add(r);
      if (sorted) {
        ASSERT_EQ(q_->sort(c.key.view()), 0);
      }
      // get(1) gives a known pointer to check that a failed search leaves it alone.
      ASSERT_EQ(q_->get(1), 0);
      const size_t pointer = q_->pointer();
      set(c.probe);
      const int rc = q_->get_by_key(c.key.view());
      const std::string what = std::string(c.name) + (sorted ? " (sorted)" : "");
      if (c.expected == 0) {
        EXPECT_EQ(rc, kEntryNotFound) << what;
        EXPECT_EQ(error_code(), kEntryNotFound);
        EXPECT_EQ(q_->pointer(), pointer);
        // Every probe has id 0, so 0 shows the buffer still holds the probe.
        EXPECT_EQ(buffer_id(), 0) << "a failed GET leaves the buffer";
      } else {
        EXPECT_EQ(rc, 0) << what;
        EXPECT_EQ(buffer_id(), c.expected) << what;
        EXPECT_EQ(id_at(q_->pointer()), c.expected) << what;
      }
    }
  }
}

// An append out of order ends the "kept in order" state: a search must still find it.
TEST_F(QueueTest, SearchAfterTheOrderWasBroken) {
  for (int32_t id : {1, 2, 3}) add({id});
  ASSERT_EQ(q_->sort(Key{{kId}}.view()), 0);
  // add appends id 0 at position 4, after 3, although the key order would put it first.
  add({0});
  set({0});
  EXPECT_EQ(q_->get_by_key(Key{{kId}}.view()), 0);
  EXPECT_EQ(q_->pointer(), 4u);
}

TEST_F(QueueTest, SortKeepsTheCurrentRecord) {
  for (int32_t id : {3, 1, 2}) add({id});
  // Sorting moves id 3 to position 3 and the current record follows it, so put replaces id 3
  // rather than whatever now sits at position 1.
  ASSERT_EQ(q_->get(1), 0);  // id 3
  ASSERT_EQ(q_->sort(Key{{kId}}.view()), 0);
  EXPECT_EQ(q_->pointer(), 3u);
  set({30});
  ASSERT_EQ(q_->put(), 0);
  EXPECT_EQ(ids(), (std::vector<int32_t>{1, 2, 30}));
}

TEST_F(QueueTest, RefusesBadKeys) {
  add({1});
  // Refused keys: an empty list, field 0, 8 and -8 beyond the seven fields, a 0 after a valid
  // field, and INT32_MIN, whose negation does not fit in int32_t. Each call must fail with
  // kInvalidParameter, and the queue keeps its one record.
  const Key bad[] = {{{}}, {{0}}, {{8}}, {{-8}}, {{1, 0}}, {{INT32_MIN}}};
  for (const Key& k : bad) {
    EXPECT_EQ(q_->sort(k.view()), kInvalidParameter);
    EXPECT_EQ(q_->add_by_key(k.view()), kInvalidParameter);
    EXPECT_EQ(q_->get_by_key(k.view()), kInvalidParameter);
    EXPECT_EQ(error_code(), kInvalidParameter);
  }
  EXPECT_EQ(q_->records(), 1u);
}

// Sorting many records whose keys share long prefixes, in both directions and with
// and without case, gives the order of a stable sort by compare_field().
TEST_F(QueueTest, SortMatchesCompareField) {
  // A fixed seed makes every run build the same rows.
  std::mt19937 rng(99);
  // The stems share long prefixes and differ in case, in a high byte or in length, one being
  // empty; a random letter a to c is appended, keeping each name within 10 bytes.
  const char* stems[] = {"Petrovi\xE6 ", "PETROVI\xC6 ", "petrovi\xE6" "a", "Petrovi", ""};
  std::vector<std::array<char, kRecordSize>> rows;
  for (int i = 0; i < 3000; ++i) {
    set({static_cast<int32_t>(rng() % 200) - 100,
         stems[rng() % 5] + std::string(1, static_cast<char>('a' + rng() % 3)),
         static_cast<int32_t>(rng() % 5), 0, 0,
         std::string("x") + std::string(1, static_cast<char>('A' + rng() % 3))});
    ASSERT_EQ(q_->add(), 0);
    // A copy of each record as added, which becomes the reference list.
    std::array<char, kRecordSize> a;
    std::memcpy(a.data(), buf_, kRecordSize);
    rows.push_back(a);
  }
  const auto fields = test_fields();
  const Key keys[] = {{{kName}, true}, {{-kName}, false}, {{kName, -kId}, false},
                      {{-kId}}, {{kDatum, -kName}, true}, {{kCode, kId}}};
  // Each key sorts both the queue and the reference from the previous key's result, so both start
  // from the same order and stable ties must match.
  for (const Key& k : keys) {
    ASSERT_EQ(q_->sort(k.view()), 0);
    // The comparator walks the key's fields in order, and the first nonzero compare_field result
    // decides, reversed for a negative field. If all fields are equal it returns false, so
    // stable_sort keeps the existing order.
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
      for (int32_t n : k.fields) {
        const QueueField& f = fields[std::abs(n) - 1];
        const FieldRef ra{f.type, const_cast<char*>(a.data()) + f.offset, f.size, f.places};
        const int c = compare_field(ra, b.data() + f.offset, k.ignore_case);
        if (c != 0) return n < 0 ? c > 0 : c < 0;
      }
      return false;
    });
    // Whole records are compared, so every field must match, not only the key fields.
    for (size_t p = 1; p <= rows.size(); ++p)
      ASSERT_EQ(std::memcmp(q_->record(p), rows[p - 1].data(), kRecordSize), 0) << p;
  }
}

// --- the C entries ----------------------------------------------------------------------

TEST_F(QueueTest, CEntries) {
  // The C entries take a zero-terminated array of field numbers plus a case flag. With the flag
  // set to 1, "A" and "a" tie by name and -kId puts 3 before 2; "b" and "B" give 4 before 1, hence
  // 3, 2, 4, 1.
  const int32_t by_name_desc_id[] = {kName, -kId, 0};
  for (const Row& r : std::vector<Row>{{1, "b"}, {2, "A"}, {3, "a"}, {4, "B"}}) {
    set(r);
    ASSERT_EQ(Vel$ADDqueuekey(q_.get(), by_name_desc_id, 1), 0);
  }
  EXPECT_EQ(ids(), (std::vector<int32_t>{3, 2, 4, 1}));
  EXPECT_EQ(Vel$RECORDSqueue(q_.get()), 4);
  EXPECT_EQ(Vel$GETqueueptr(q_.get(), 2), 0);
  EXPECT_EQ(Vel$POINTERqueue(q_.get()), 2);
  EXPECT_EQ(buffer_id(), 2);
  EXPECT_EQ(Vel$GETqueueptr(q_.get(), 5), kEntryNotFound);
  EXPECT_EQ(Vel$ERRORCODE(), kEntryNotFound);

  const int32_t by_id[] = {kId, 0};
  EXPECT_EQ(Vel$SORTqueuekey(q_.get(), by_id, 0), 0);
  EXPECT_EQ(ids(), (std::vector<int32_t>{1, 2, 3, 4}));
  set({3});
  // The search leaves id 3 current at position 3, so PUT writes 33 there and DELETE removes it
  // before 9 is appended.
  EXPECT_EQ(Vel$GETqueuekey(q_.get(), by_id, 0), 0);
  EXPECT_EQ(Vel$POINTERqueue(q_.get()), 3);
  set({33});
  EXPECT_EQ(Vel$PUTqueue(q_.get()), 0);
  EXPECT_EQ(Vel$DELETEqueue(q_.get()), 0);
  set({9});
  EXPECT_EQ(Vel$ADDqueue(q_.get()), 0);
  EXPECT_EQ(ids(), (std::vector<int32_t>{1, 2, 4, 9}));
  EXPECT_EQ(Vel$FREEqueue(q_.get()), 0);
  EXPECT_EQ(Vel$RECORDSqueue(q_.get()), 0);

  // Null queues or key arrays give kInvalidParameter, but a null queue's record count is 0.
  EXPECT_EQ(Vel$ADDqueue(nullptr), kInvalidParameter);
  EXPECT_EQ(Vel$SORTqueuekey(q_.get(), nullptr, 0), kInvalidParameter);
  EXPECT_EQ(Vel$GETqueuekey(nullptr, by_id, 0), kInvalidParameter);
  EXPECT_EQ(Vel$RECORDSqueue(nullptr), 0);
}

// --- volume -----------------------------------------------------------------------------

TEST_F(QueueTest, HundredThousandRecords) {
  constexpr int32_t kN = 100000;
  // Ids are added in descending order, so sorting by id must reverse all 100000 records.
  for (int32_t id = kN; id >= 1; --id) add({id, "n" + std::to_string(id % 977)});
  ASSERT_EQ(q_->records(), static_cast<size_t>(kN));
  EXPECT_EQ(id_at(1), kN);
  EXPECT_EQ(id_at(kN), 1);
  ASSERT_EQ(q_->sort(Key{{kId}}.view()), 0);
  for (int32_t p = 1; p <= kN; ++p) ASSERT_EQ(id_at(p), p);
  // Probes include the first, the last and 65536; after the sort, id p sits at position p.
  for (int32_t id : {1, 4242, 65536, kN}) {
    set({id});
    ASSERT_EQ(q_->get_by_key(Key{{kId}}.view()), 0);
    EXPECT_EQ(q_->pointer(), static_cast<size_t>(id));
  }
  // Deleting from the end downward keeps lower positions unchanged, so position p still holds id p
  // when it is reached, and every even id goes.
  for (int32_t p = kN; p >= 1; p -= 2) {  // delete every even id
    ASSERT_EQ(q_->get(p), 0);
    ASSERT_EQ(q_->remove(), 0);
  }
  ASSERT_EQ(q_->records(), static_cast<size_t>(kN / 2));
  // The remaining odd ids sit with 2p - 1 at position p.
  for (int32_t p = 1; p <= kN / 2; ++p) ASSERT_EQ(id_at(p), 2 * p - 1);

  // Refill in a shuffled order by key: the freed slots are reused and the order holds.
  q_->free();
  std::vector<int32_t> shuffled(kN);
  std::iota(shuffled.begin(), shuffled.end(), 1);
  // Inserting 1..kN in shuffled order with a descending key must end with kN at position 1.
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  for (int32_t id : shuffled) {
    set({id});
    ASSERT_EQ(q_->add_by_key(Key{{-kId}}.view()), 0);
  }
  for (int32_t p = 1; p <= kN; ++p) ASSERT_EQ(id_at(p), kN + 1 - p);
}

// Random statements against a vector of rows: every record's bytes must match.
TEST_F(QueueTest, RandomStatementsMatchAPlainList) {
  std::mt19937 rng(12345);
  // model mirrors the queue record for record; key orders by kind ascending and then id
  // descending.
  std::vector<std::array<char, kRecordSize>> model;
  const Key key{{kKind, -kId}};
  // Amounts are whole quarters, which doubles hold exactly, and kinds range over 0 to 3, so many
  // records tie on kind.
  auto fill = [&](int32_t id) {
    set({id, "r" + std::to_string(rng() % 50), static_cast<int32_t>(rng() % 1000),
         static_cast<uint8_t>(rng() % 4), static_cast<double>(rng() % 100) / 4});
  };
  auto snapshot = [&] {
    std::array<char, kRecordSize> a;
    std::memcpy(a.data(), buf_, kRecordSize);
    return a;
  };
  for (int step = 0; step < 20000; ++step) {
    // Ops 0–3 append, 4–5 insert by key, 6 puts, 7 removes a random record, and 8 sorts on every
    // 50th step; anything else, including a put or remove on an empty queue, does nothing.
    const unsigned op = rng() % 10;
    const size_t n = model.size();
    if (op < 4) {
      fill(step);
      ASSERT_EQ(q_->add(), 0);
      model.push_back(snapshot());
    } else if (op < 6) {
      fill(step);
      ASSERT_EQ(q_->add_by_key(key.view()), 0);
      // The model inserts at the position the queue reports; later GETs, sorts and the final pass
      // compare contents against it.
      model.insert(model.begin() + static_cast<ptrdiff_t>(q_->pointer() - 1), snapshot());
    } else if (op < 8 && n > 0) {
      const size_t p = rng() % n + 1;
      ASSERT_EQ(q_->get(static_cast<int64_t>(p)), 0);
      // GET copies record p into the buffer, which must equal the model before that record is
      // changed.
      ASSERT_EQ(std::memcmp(buf_, model[p - 1].data(), kRecordSize), 0);
      if (op == 6) {
        // fill(-step) gives the replacement a nonpositive id. Steps only grow and this branch
        // needs an earlier record, so it never repeats an appended id.
        fill(-step);
        ASSERT_EQ(q_->put(), 0);
        model[p - 1] = snapshot();
      } else {
        ASSERT_EQ(q_->remove(), 0);
        model.erase(model.begin() + static_cast<ptrdiff_t>(p - 1));
      }
    } else if (op == 8 && step % 50 == 0) {
      ASSERT_EQ(q_->sort(key.view()), 0);
      // Byte 18 is KIND, compared as unsigned, then id descending; records equal on both keep
      // their order through stable_sort.
      std::stable_sort(model.begin(), model.end(), [&](const auto& a, const auto& b) {
        if (a[18] != b[18]) return static_cast<uint8_t>(a[18]) < static_cast<uint8_t>(b[18]);
        int32_t ia, ib;
        std::memcpy(&ia, a.data(), 4);
        std::memcpy(&ib, b.data(), 4);
        return ia > ib;
      });
    }
  }
  // The final check requires the same count and identical bytes at every position.
  ASSERT_EQ(q_->records(), model.size());
  for (size_t p = 1; p <= model.size(); ++p)
    ASSERT_EQ(std::memcmp(q_->record(p), model[p - 1].data(), kRecordSize), 0) << p;
}

}  // namespace
}  // namespace vel
