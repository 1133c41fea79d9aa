// The payment-order module's tables: their declarations, and the tables made and used
// through the real driver on SQLite and PostgreSQL, checked on the server by their
// bare column names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bransk/globals.h"
#include "bransk/payorder_tables.h"
#include "bransk/tests/backend.h"
#include "bransk/tests/decl_shape.h"
#include "bransk/tests/rows.h"
#include "runtime/core/error.h"

namespace bransk::test {
namespace {

// DeclShape is the expected layout of one table: its declaration accessor, its global file, label,
// prefix, record size in bytes, columns and keys. Each key is given as a name, its columns and
// whether it is unique.
struct DeclShape {
  const vel::files::TableDecl& (*decl)();
  vel::files::File* file;
  const char* label;
  const char* prefix;
  size_t record_size;
  std::vector<const char*> fields;  // in column order, bare names
  std::vector<KeyShape> keys;
};

TEST(PayorderDeclarations, ColumnsAndKeysAsTheModuleUsesThem) {
  // The VIRMANI size is spelled out as the field widths in column order: 2 + 2 + 9*31 + 2 + 4 + 8
  // + 21 + 2 + 26 + 21 + 2 + 26 + 4 + 1 = 400 bytes.
  const DeclShape shapes[] = {
      {serije_decl, &SERIJE, "SERIJE", "SER", 57, {"BROJ", "DATUM", "OPIS"},
       {{"PO_BROJU", {"BROJ"}, true}, {"PO_OPISU", {"OPIS"}, false}}},
      {virmani_decl, &VIRMANI, "VIRMANI", "VIR", 2 + 2 + 9 * 31 + 2 + 4 + 8 + 21 + 2 + 26 + 21 + 2 + 26 + 4 + 1,
       {"BROJ", "RB", "D1", "D2", "D3", "S1", "S2", "S3", "P1", "P2", "P3", "SH", "VALUTA", "IZNOS", "RACUND", "MZ",
        "POZIVZ", "RACUNP", "MO", "POZIVO", "DATUMV", "HITNO"},
       {{"PO_BROJU", {"BROJ", "RB"}, true}, {"PO_RB", {"RB"}, false}}},
      {racuni_decl, &RACUNI, "RACUNI", "RAC", 21, {"RACUN"}, {{"PO_RACUNU", {"RACUN"}, false}}},
      {rpover_decl, &RPOVER, "RPOVER", "RPO", 27, {"ANALITIKA", "RACUN"}, {{"PO_KONTU", {"ANALITIKA"}, false}}},
  };
  ASSERT_TRUE(set_owner("srv,ABC_2024,user,secret"));
  size_t n = 0;
  const TableEntry* all = payorder_tables(&n);
  // The module must list exactly these four tables, and in this order, since entry t is checked
  // against shape t.
  ASSERT_EQ(n, sizeof shapes / sizeof shapes[0]);
  for (size_t t = 0; t < n; ++t) {
    const DeclShape& s = shapes[t];
    SCOPED_TRACE(s.label);
    // The addresses are compared, so the entry must return the very same declaration object.
    EXPECT_EQ(&all[t].decl(), &s.decl());
    EXPECT_EQ(all[t].file, s.file);
    expect_shape(s.decl(), {s.label, s.prefix, s.record_size, s.fields, s.keys}, "srv,ABC_2024,user,secret");
  }
  // The owner is cleared so that later tests do not run under it.
  set_owner("");
}

class PayorderTables : public testing::TestWithParam<Backend> {
 protected:
  // Each table is dropped and created anew, so every test starts on empty tables. A backend that
  // cannot be reached skips the test instead of failing it.
  void SetUp() override {
    if (const std::string why = unavailable(GetParam()); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(set_owner(owner_for(GetParam())));
    size_t n = 0;
    const TableEntry* all = payorder_tables(&n);
    for (size_t i = 0; i < n; ++i) {
      vel::files::File& t = *all[i].file;
      t.close();
      t.remove();  // a table left by an earlier test (none is fine)
      ASSERT_EQ(t.create(), 0) << t.decl().label() << ": " << Vel$FILEERRORMSG();
      ASSERT_EQ(t.open(0x42), 0) << t.decl().label() << ": " << Vel$FILEERRORMSG();
    }
  }
  void TearDown() override {
    size_t n = 0;
    const TableEntry* all = payorder_tables(&n);
    for (size_t i = 0; i < n; ++i) all[i].file->close();
    set_owner("");
  }

  // Zeroing the whole record first leaves every column but the two key fields empty.
  static void add_order(int16_t broj, int16_t rb) {
    std::memset(VIRMANI.record(), 0, sizeof(VirmaniRecord));
    VIRMANI->broj = broj;
    VIRMANI->rb = rb;
    ASSERT_EQ(VIRMANI.add(), 0) << Vel$FILEERRORMSG();
  }
};

// One row goes into each table. It is read back twice: by plain SQL under the bare column names,
// and again through the declarations.
TEST_P(PayorderTables, RowsReachTheServerUnderTheBareColumnNames) {
  std::memset(SERIJE.record(), 0, sizeof(SerijeRecord));
  SERIJE->broj = 7;
  SERIJE->datum = 81000;
  // OPIS holds 50 characters, so the stored text ends at "ko".
  put(SERIJE->opis, "Plate za mart, isplata u dva dela: akontacija i konačni obračun");  // cut to 50
  ASSERT_EQ(SERIJE.add(), 0) << Vel$FILEERRORMSG();

  std::memset(VIRMANI.record(), 0, sizeof(VirmaniRecord));
  VIRMANI->broj = 7;
  VIRMANI->rb = 1;
  put(VIRMANI->d1, "Veterinarska higijena Čačak d.o.");  // 33 characters: cut to 30
  put(VIRMANI->d2, "Kneza Miloša 5");
  put(VIRMANI->d3, "Čačak");
  put(VIRMANI->s1, "Uplata po računu 12/2025");
  put(VIRMANI->s2, "druga linija");
  put(VIRMANI->s3, "treća");
  put(VIRMANI->p1, "Đorđe Žižić");
  put(VIRMANI->p2, "Šumadijska 1");
  put(VIRMANI->p3, "Niš");
  VIRMANI->sh = 289;
  put(VIRMANI->valuta, "RSD");
  VIRMANI->iznos = 1234.5;
  put(VIRMANI->racund, "205-11111-22");
  VIRMANI->mz = 11;
  put(VIRMANI->pozivz, "1234567890123456789012345");
  put(VIRMANI->racunp, "160-123456-78");
  VIRMANI->mo = 97;
  put(VIRMANI->pozivo, "12-345");
  VIRMANI->datumv = 81001;
  VIRMANI->hitno[0] = 'X';
  ASSERT_EQ(VIRMANI.add(), 0) << Vel$FILEERRORMSG();

  std::memset(RACUNI.record(), 0, sizeof(RacuniRecord));
  put(RACUNI->racun, "205-11111-22");
  ASSERT_EQ(RACUNI.add(), 0) << Vel$FILEERRORMSG();
  std::memset(RPOVER.record(), 0, sizeof(RpoverRecord));
  put(RPOVER->analitika, "00012");
  put(RPOVER->racun, "160-123456-78");
  ASSERT_EQ(RPOVER.add(), 0) << Vel$FILEERRORMSG();

  // RawDb queries the server directly, around the declarations; each row comes back as its columns
  // joined by '|'.
  RawDb db(GetParam());
  EXPECT_EQ(db.rows("SELECT BROJ, DATUM, OPIS FROM SERIJE"),
            std::vector<std::string>{"7|81000|Plate za mart, isplata u dva dela: akontacija i ko"});
  EXPECT_EQ(db.rows("SELECT BROJ, RB, D1, D2, D3, S1, S2, S3, P1, P2, P3, SH, VALUTA, IZNOS, RACUND, MZ, POZIVZ, "
                    "RACUNP, MO, POZIVO, DATUMV, HITNO FROM VIRMANI"),
            std::vector<std::string>{"7|1|Veterinarska higijena Čačak d.|Kneza Miloša 5|Čačak|Uplata po računu 12/2025|"
                                     "druga linija|treća|Đorđe Žižić|Šumadijska 1|Niš|289|RSD|1234.5|205-11111-22|11|"
                                     "1234567890123456789012345|160-123456-78|97|12-345|81001|X"});
  EXPECT_EQ(db.rows("SELECT RACUN FROM RACUNI"), std::vector<std::string>{"205-11111-22"});
  EXPECT_EQ(db.rows("SELECT ANALITIKA, RACUN FROM RPOVER"), std::vector<std::string>{"00012|160-123456-78"});

  // and back through the declarations
  std::memset(VIRMANI.record(), 0, sizeof(VirmaniRecord));
  VIRMANI->broj = 7;
  VIRMANI->rb = 1;
  // A key lookup on PO_BROJU with BROJ 7 and RB 1 loads the whole row. It checks that non-ASCII
  // text, the 25-digit reference, the double and the short all come back unchanged.
  ASSERT_EQ(VIRMANI.get(VIRMANI.key("PO_BROJU")), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(text(VIRMANI->p1), "Đorđe Žižić");
  EXPECT_EQ(text(VIRMANI->pozivz), "1234567890123456789012345");
  EXPECT_EQ(VIRMANI->iznos, 1234.5);
  EXPECT_EQ(VIRMANI->sh, 289);
  EXPECT_EQ(VIRMANI->hitno[0], 'X');
}

// (BROJ, RB) names one order; the same ordinal in another series is another order,
// and PO_RB finds it in every series.
TEST_P(PayorderTables, AnOrdinalIsUniqueWithinItsSeriesOnly) {
  add_order(1, 1);
  add_order(1, 2);
  add_order(2, 1);
  std::memset(VIRMANI.record(), 0, sizeof(VirmaniRecord));
  VIRMANI->broj = 1;
  VIRMANI->rb = 2;
  // (1, 2) already exists, so the unique key PO_BROJU refuses it and the count stays at 3.
  EXPECT_EQ(VIRMANI.add(), vel::kDuplicateKey);
  EXPECT_EQ(VIRMANI.records(), 3);
  auto show = [](const VirmaniRecord& r) { return std::to_string(r.broj) + "/" + std::to_string(r.rb); };
  // PO_BROJU orders the rows by series, then by ordinal.
  EXPECT_EQ(walk<VirmaniRecord>(VIRMANI, "PO_BROJU", show), (std::vector<std::string>{"1/1", "1/2", "2/1"}));
  std::vector<std::string> by_rb = walk<VirmaniRecord>(VIRMANI, "PO_RB", show);
  ASSERT_EQ(by_rb.size(), 3u);
  EXPECT_EQ(by_rb[2], "1/2");  // ordinal 1 of both series first, in either order
}

// Each table gets two rows with identical bytes. Only SERIJE has a unique key, so only its second
// add is refused.
TEST_P(PayorderTables, UniqueKeysRefuseASecondRowAndListKeysDoNot) {
  struct Case {
    vel::files::File* file;
    size_t size;
    bool unique;
  } cases[] = {
      {&SERIJE, sizeof(SerijeRecord), true},
      {&RACUNI, sizeof(RacuniRecord), false},
      {&RPOVER, sizeof(RpoverRecord), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file->decl().label());
    for (int i = 0; i < 2; ++i) {
      std::memset(c.file->record(), 0, c.size);
      // Both rows carry the same leading bytes, so only the table's key rule decides whether the
      // second row is accepted.
      std::memcpy(c.file->record(), "12", 2);  // BROJ 0x3231, or the text "12"
      EXPECT_EQ(c.file->add(), i == 1 && c.unique ? vel::kDuplicateKey : 0) << Vel$FILEERRORMSG();
    }
    EXPECT_EQ(c.file->records(), c.unique ? 1 : 2);
  }
}

// The partner form's account list: the accounts of one partner, ranged on its code.
TEST_P(PayorderTables, APartnersAccountsAreFoundByItsCode) {
  const char* rows[][2] = {{"00012", "160-1-11"}, {"00013", "205-2-22"}, {"00012", "170-3-33"}};
  for (const auto& r : rows) {
    std::memset(RPOVER.record(), 0, sizeof(RpoverRecord));
    put(RPOVER->analitika, r[0]);
    put(RPOVER->racun, r[1]);
    ASSERT_EQ(RPOVER.add(), 0) << Vel$FILEERRORMSG();
  }
  struct Case {
    const char* partner;
    std::vector<std::string> accounts;
  } cases[] = {{"00012", {"160-1-11", "170-3-33"}}, {"00013", {"205-2-22"}}, {"00099", {}}};
  for (const Case& c : cases) {
    std::memset(RPOVER.record(), 0, sizeof(RpoverRecord));
    put(RPOVER->analitika, c.partner);
    // set_key_value positions on the key. Each next() then reads onward, and the loop stops at the
    // first row of another partner or at the end. "00099" sorts past every row, so it yields
    // nothing.
    ASSERT_EQ(RPOVER.set_key_value(RPOVER.key("PO_KONTU")), 0);
    std::vector<std::string> got;
    while (RPOVER.next() == 0 && text(RPOVER->analitika) == c.partner) got.push_back(text(RPOVER->racun));
    // Rows sharing a partner code come in no fixed order, so they are sorted before comparing.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.accounts) << c.partner;
  }
}

BRANSK_BACKEND_TESTS(PayorderTables);

}  // namespace
}  // namespace bransk::test
