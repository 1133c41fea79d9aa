// The file statements over the in-memory driver, in both result conventions.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/common/drv_services.h"
#include "runtime/core/error.h"
#include "runtime/core/stack.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/statement_call.h"
#include "test_tables.h"

namespace {

using testtables::Naz;
using vel::files::Table;
using vel::files::TableDecl;

// Each test gets its own table named after the driver and the test, opened with mode 0x22, holding
// three records added out of key order.
class Statements : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    testtables::register_test_drivers();
    vel::reset_stack();
    // The test name in the table name keeps the tables of different tests apart.
    name = std::string("naz_") + GetParam() + "_" +
           testing::UnitTest::GetInstance()->current_test_info()->name();
    decl = std::make_unique<TableDecl>(testtables::naz_decl(GetParam(), name.c_str()));
    naz = std::make_unique<Table<Naz>>(*decl);
    ASSERT_EQ(naz->create(), 0) << vel::error_text();
    ASSERT_EQ(naz->open(0x22), 0) << vel::error_text();
    // Insertion order is 00003, 00001, 00002. The names Cedar, alder and Birch differ in case, so
    // only a no-case key sorts them as alder, Birch, Cedar.
    add("00003", "Cedar", 10);
    add("00001", "alder", 20);
    add("00002", "Birch", 10);
  }
  void TearDown() override {
    naz->close();
    naz->remove();
    naz.reset();
    EXPECT_EQ(vel::stack_depth(), 0u) << "string stack left unbalanced";
  }
  // Cleared first so the previous record's fields do not carry over into this one.
  void add(const char* code, const char* title, int32_t grad) {
    naz->clear();
    SET((*naz)->analitika, code);
    SET((*naz)->naziv, title);
    (*naz)->grad = grad;
    ASSERT_EQ(naz->add(), 0) << vel::error_text();
  }
  // Key 0 walks in file order through set(); any other number walks that key. The loop ends on the
  // first nonzero result, which must be record-not-available and not some other error.
  std::vector<std::string> walk(int key, bool forward = true) {
    std::vector<std::string> out;
    key ? naz->set_key(key) : naz->set();
    while ((forward ? naz->next() : naz->previous()) == 0) out.emplace_back(S((*naz)->analitika));
    EXPECT_EQ(vel::error_code(), vel::kRecordNotAvailable);
    return out;
  }
  std::string name;
  std::unique_ptr<TableDecl> decl;
  std::unique_ptr<Table<Naz>> naz;
};

using Codes = std::vector<std::string>;

TEST_P(Statements, WalksInFileAndKeyOrderBothWays) {
  EXPECT_EQ(walk(0), (Codes{"00003", "00001", "00002"}));
  EXPECT_EQ(walk(1), (Codes{"00001", "00002", "00003"}));
  EXPECT_EQ(walk(1, false), (Codes{"00003", "00002", "00001"}));
  // key() finds the key number by name. A case-sensitive order would be Birch, Cedar, alder,
  // giving 00002, 00003, 00001 instead.
  EXPECT_EQ(walk(naz->key("PO_NAZIVU")), (Codes{"00001", "00002", "00003"}));  // no case
}

// set_key_value positions at the key in the buffer, so next reads 00002. skip(2) from the start of
// key 1 passes 00001 and 00002, so next reads 00003. get fetches by key into the buffer. A missing
// key gives record-not-found and makes the table the error file.
TEST_P(Statements, SetFromKeyValueSkipAndGet) {
  SET((*naz)->analitika, "00002");
  ASSERT_EQ(naz->set_key_value(1), 0);
  ASSERT_EQ(naz->next(), 0);
  EXPECT_EQ(S((*naz)->analitika), "00002");
  naz->set_key(1);
  EXPECT_EQ(naz->skip(2), 0);
  ASSERT_EQ(naz->next(), 0);
  EXPECT_EQ(S((*naz)->analitika), "00003");
  SET((*naz)->analitika, "00001");
  ASSERT_EQ(naz->get(1), 0);
  EXPECT_EQ(S((*naz)->naziv), "alder");
  SET((*naz)->analitika, "00009");
  EXPECT_EQ(naz->get(1), vel::kRecordNotFound);
  EXPECT_EQ(vel::error_code(), vel::kRecordNotFound);
  EXPECT_EQ(vel::error_file(), name);
}

// 00001 already exists, so duplicate() and duplicate(1) report a clash, while key 2 (names) does
// not, and add refuses. After get, put replaces the record and erase removes it, leaving no
// current record. append then stores the buffer without key checks, so the records go from 2 to 3.
TEST_P(Statements, AddPutDeleteAndDuplicates) {
  naz->clear();
  SET((*naz)->analitika, "00001");
  EXPECT_TRUE(naz->duplicate());
  EXPECT_TRUE(naz->duplicate(1));
  EXPECT_FALSE(naz->duplicate(2));
  EXPECT_EQ(naz->add(), vel::kDuplicateKey);
  EXPECT_EQ(std::string(Vel$ERROR()), "Creates Duplicate Key");
  ASSERT_EQ(naz->get(1), 0);
  SET((*naz)->naziv, "Aspen");
  EXPECT_EQ(naz->put(), 0);
  EXPECT_EQ(naz->erase(), 0);
  EXPECT_EQ(naz->put(), vel::kRecordNotAvailable);  // no current record any more
  EXPECT_EQ(naz->records(), 2);
  // Packed Naz is 6 + 31 + 4 = 41 bytes, so two records give 82.
  EXPECT_EQ(naz->bytes(), 2 * static_cast<int32_t>(sizeof(Naz)));
  EXPECT_EQ(naz->append(), 0);  // no key checks
  EXPECT_EQ(naz->records(), 3);
}

// The position saved at 00002 is a 4-byte string. reget reads that record straight back, while
// reset only positions, so the next read gives 00002 again. On a closed file, position returns an
// empty string and sets file-not-open.
TEST_P(Statements, PositionResetAndReget) {
  naz->set_key(1);
  naz->next();
  naz->next();
  const std::string pos = naz->position(1);
  ASSERT_EQ(vel::error_code(), 0);
  ASSERT_EQ(pos.size(), 4u);
  naz->next();
  EXPECT_EQ(S((*naz)->analitika), "00003");
  ASSERT_EQ(naz->reget(1, pos), 0);
  EXPECT_EQ(S((*naz)->analitika), "00002");
  ASSERT_EQ(naz->reset(1, pos), 0);
  ASSERT_EQ(naz->next(), 0);
  EXPECT_EQ(S((*naz)->analitika), "00002");
  naz->close();
  EXPECT_EQ(naz->position(), "");
  EXPECT_EQ(vel::error_code(), vel::kFileNotOpen);
}

// A property is addressed either by its number or, with number 0, by the name in the third
// argument.
TEST_P(Statements, NameSendAndProperties) {
  EXPECT_EQ(naz->name(), name);
  EXPECT_EQ(naz->send("PING"), "PONG");
  EXPECT_EQ(naz->set_property(29000, "hello"), 0);
  EXPECT_EQ(naz->get_property(29000), "hello");
  EXPECT_EQ(naz->set_property(0, "by name", "COLOUR"), 0);
  EXPECT_EQ(naz->get_property(0, "COLOUR"), "by name");
}

// Setting the SQL property runs the statement, and next then reads its rows into the buffer, here
// in insertion order. A bad statement gives the driver error and exposes the driver's own message
// and code.
TEST_P(Statements, PassThroughSqlResultRowsAreReadByNext) {
  ASSERT_EQ(naz->set_property(vel::drv::kPropSql, "SELECT"), 0);
  Codes rows;
  while (naz->next() == 0) rows.emplace_back(S((*naz)->analitika));
  EXPECT_EQ(rows, (Codes{"00003", "00001", "00002"}));
  EXPECT_EQ(naz->set_property(vel::drv::kPropSql, "SELEKT *"), vel::kDriverError);
  EXPECT_EQ(std::string(Vel$FILEERRORMSG()), "syntax error near the beginning of the statement");
  EXPECT_EQ(std::string(Vel$FILEERRORCODE()), "42000");
}

// field() gives the field number that the null calls take. clear(1) fills with the high value
// (INT32_MAX for a Long), clear() with zero and blanks, and clear(-1) with the low value
// INT32_MIN.
TEST_P(Statements, NullsAndClear) {
  const int grad = naz->field("GRAD");
  EXPECT_FALSE(naz->is_null(grad));
  EXPECT_EQ(naz->set_null(grad), 0);
  EXPECT_TRUE(naz->is_null(grad));
  EXPECT_EQ(naz->set_non_null(0), 0);
  EXPECT_FALSE(naz->is_null(grad));
  (*naz)->grad = 7;
  SET((*naz)->naziv, "x");
  EXPECT_EQ(naz->clear(1), 0);
  EXPECT_EQ((*naz)->grad, INT32_MAX);
  EXPECT_EQ(naz->clear(), 0);
  EXPECT_EQ((*naz)->grad, 0);
  EXPECT_EQ(S((*naz)->naziv), "");
  EXPECT_EQ(naz->clear(-1), 0);
  EXPECT_EQ((*naz)->grad, INT32_MIN);
}

// Every statement on a closed file must return file-not-open, name the table, and leave the
// sentinel on top of the string stack. RECORDS and POSITION report through error_code() because
// they return values.
TEST_P(Statements, ClosedFileRefusesWith37AndKeepsTheStackBalanced) {
  ASSERT_EQ(naz->close(), 0);
  EXPECT_EQ(naz->close(), 0);  // closing a closed file does nothing
  struct Case {
    const char* what;
    std::function<int()> run;
  };
  const Case cases[] = {
      {"NEXT", [&] { return naz->next(); }},
      {"SET", [&] { return naz->set(); }},
      {"ADD", [&] { return naz->add(); }},
      {"PUT", [&] { return naz->put(); }},
      {"DELETE", [&] { return naz->erase(); }},
      {"RESET", [&] { return naz->reset(1, "abcd"); }},
      {"REGET", [&] { return naz->reget("abcd"); }},
      {"RECORDS", [&] { naz->records(); return vel::error_code(); }},
      {"LOCK", [&] { return naz->lock(); }},
      {"EMPTY", [&] { return naz->empty(); }},
      {"POSITION", [&] { naz->position(); return vel::error_code(); }},
  };
  for (const Case& c : cases) {
    vel::push_string("sentinel");
    EXPECT_EQ(c.run(), vel::kFileNotOpen) << c.what;
    EXPECT_EQ(vel::error_file(), name) << c.what;
    EXPECT_EQ(vel::pop_string(), "sentinel") << c.what;
  }
  EXPECT_EQ(naz->name(), name);  // allowed on a closed file
}

// A second open is refused. Modes 0x05 and 0x142 are parameter errors. After share(0x42), empty
// needs exclusive access, which mode 0x12 grants, and empty leaves zero records. Once the table is
// removed, open finds nothing until create.
TEST_P(Statements, OpenErrors) {
  EXPECT_EQ(naz->open(), vel::kFileAlreadyOpen);
  naz->close();
  EXPECT_EQ(naz->open(0x05), vel::kInvalidParameter);
  EXPECT_NE(std::string(Vel$ERROR()).find("access mode"), std::string::npos);
  EXPECT_EQ(naz->open(0x142), vel::kInvalidParameter);
  EXPECT_EQ(naz->share(0x42), 0);
  EXPECT_EQ(naz->empty(), vel::kExclusiveAccessRequired);  // shared deny none
  naz->close();
  EXPECT_EQ(naz->open(0x12), 0);
  EXPECT_EQ(naz->empty(), 0);
  EXPECT_EQ(naz->records(), 0);
  naz->close();
  EXPECT_EQ(naz->remove(), 0);
  EXPECT_EQ(naz->open(), vel::kFileNotFound);
  EXPECT_EQ(naz->create(), 0);  // TearDown removes it again
}

// Each statement must send its operation with its arguments in the right slots. For example,
// get_pointer(2, 10) puts 10 in the number slot and 2 in the value slot: "16/0/10/2,".
TEST_P(Statements, EachStatementSendsItsOperationAndArguments) {
  struct Case {
    const char* what;
    std::function<void()> run;
    const char* sent;  // "op/key/number/value,"
  };
  const Case cases[] = {
      {"SET(file)", [&] { naz->set(); }, "41/0/0/0,"},
      {"SET(file, key)", [&] { naz->set_file_value(2); }, "42/2/0/0,"},
      {"SET(file, pointer)", [&] { naz->set_file_pointer(3); }, "43/0/3/0,"},
      {"SET(key)", [&] { naz->set_key(2); }, "44/2/0/0,"},
      {"SET(key, key)", [&] { naz->set_key_value(1); }, "45/1/0/0,"},
      {"SET(key, entry)", [&] { naz->set_key_entry(1, 2); }, "46/1/2/0,"},
      {"SET(key, key, pointer)", [&] { naz->set_key_value_pointer(1, 3); }, "47/1/3/0,"},
      {"SKIP", [&] { naz->skip(-2); }, "49/0/0/-2,"},
      {"GET(file, pointer)", [&] { naz->get_pointer(2, 10); }, "16/0/10/2,"},
      {"GET(key, entry)", [&] { naz->get_entry(1, 2); }, "17/1/2/0,"},
      {"RECORDS(key)", [&] { naz->records(2); }, "33/2/0/0,"},
      {"POINTER", [&] { naz->pointer(); }, "27/0/0/0,"},
      {"POINTER(key)", [&] { naz->pointer(1); }, "28/1/0/0,"},
      {"BUILD", [&] { naz->build(); }, "3/0/0/0,"},
      {"BUILD(key)", [&] { naz->build(2); }, "6/2/0/0,"},
      {"BUILD(index)", [&] { naz->build_index(2, "+NAZ:NAZIV1"); }, "5/2/0/0,"},
      {"PACK", [&] { naz->pack(); }, "26/0/0/0,"},
      {"HOLD", [&] { naz->hold(); }, "18/0/0/0,"},
      {"HOLD(seconds)", [&] { naz->hold(5); }, "19/0/5/0,"},
      {"RELEASE", [&] { naz->release(); }, "36/0/0/0,"},
      {"WATCH", [&] { naz->watch(); }, "58/0/0/0,"},
      {"LOCK", [&] { naz->lock(); }, "20/0/0/0,"},
      {"LOCK(seconds)", [&] { naz->lock(2); }, "21/0/2/0,"},
      {"UNLOCK", [&] { naz->unlock(); }, "50/0/0/0,"},
      {"STREAM", [&] { naz->stream(); }, "56/0/0/0,"},
      {"FLUSH", [&] { naz->flush(); }, "29/0/0/0,"},
      {"ADD(length)", [&] { SET((*naz)->analitika, "00077"); naz->add(20); }, "1/0/20/0,"},
      {"BUFFER", [&] { naz->buffer(10, 1, 2, 3); }, "80/0/0/0,"},
      {"POSITION(key)", [&] { naz->position(2); }, "62/2/0/0,"},
      {"RESET(file)", [&] { naz->reset(std::string("\1\0\0\0", 4)); }, "63/0/0/0,"},
      {"REGET(key)", [&] { naz->reget(1, std::string("\1\0\0\0", 4)); }, "67/1/0/0,"},
      {"property read", [&] { naz->get_property(29001); }, "72/0/29001/0,"},
      {"NULL", [&] { naz->is_null(3); }, "68/0/3/0,"},
  };
  // The log is cleared before each case, so OPS holds only that statement's entries.
  for (const Case& c : cases) {
    naz->send("OPSRESET");
    c.run();
    EXPECT_EQ(naz->send("OPS"), c.sent) << c.what;
  }
}

// Calls the driver directly through run_op. Operation 98 fills the handle while at 00001, and two
// more nexts reach 00003. Operation 99, with the handle in value, puts the position back, so the
// next read gives 00002. Operation 102 is sent last with the same argument.
TEST_P(Statements, SaveAndRestoreState) {
  naz->set_key(1);
  naz->next();
  Drv_ARG a{};
  intptr_t handle = 0;
  ASSERT_EQ(vel::files::run_op(naz->fcb(), 98, a, &handle), 0);
  naz->next();
  naz->next();
  Drv_ARG r{};
  r.value = handle;
  ASSERT_EQ(vel::files::run_op(naz->fcb(), 99, r), 0);
  ASSERT_EQ(naz->next(), 0);
  EXPECT_EQ(S((*naz)->analitika), "00002");
  ASSERT_EQ(vel::files::run_op(naz->fcb(), 102, r), 0);
}

INSTANTIATE_TEST_SUITE_P(BothConventions, Statements, testing::Values("MEMTEST", "MEMVAL"));

}  // namespace

namespace {

// The name is taken from current at each create and open. Switching to named_b gives a new empty
// table, and switching back reopens named_a with its one record.
TEST(TableNames, NameFromAProgramVariableIsReadAtEachOpen) {
  testtables::register_test_drivers();
  std::string current = "named_a";
  const TableDecl d = vel::files::TableBuilder("VAR", "VAR", sizeof(testtables::Grad))
                          .driver("MEMTEST").create()
                          .name_from([&] { return current; })
                          .field("SIFRA", vel::Type::Long, VEL_MEMBER(testtables::Grad, sifra))
                          .field("IME", vel::Type::String, 20, VEL_MEMBER(testtables::Grad, ime))
                          .build();
  // d.error() explains why the build failed.
  ASSERT_TRUE(d.ok()) << d.error();
  vel::files::Table<testtables::Grad> t(d);
  ASSERT_EQ(t.create(), 0);
  ASSERT_EQ(t.open(), 0);
  ASSERT_EQ(t.add(), 0);
  ASSERT_EQ(t.close(), 0);
  current = "named_b";
  ASSERT_EQ(t.create(), 0);
  ASSERT_EQ(t.open(), 0);
  EXPECT_EQ(t.name(), "named_b");
  EXPECT_EQ(t.records(), 0);
  t.close();
  t.remove();
  current = "named_a";
  ASSERT_EQ(t.open(), 0);
  EXPECT_EQ(t.records(), 1);
  t.close();
  t.remove();
}

}  // namespace
