// The interest module's tables: their declarations, and the tables made and used
// through the real driver on SQLite and PostgreSQL, checked on the server by their
// bare column names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bransk/globals.h"
#include "bransk/interest_tables.h"
#include "bransk/tests/backend.h"
#include "bransk/tests/decl_shape.h"
#include "runtime/core/error.h"

namespace bransk::test {
namespace {

// One table's expected declaration, handed to expect_shape as a whole. decl returns the
// declaration under test, and the other fields are what it must hold.
struct DeclShape {
  const vel::files::TableDecl& (*decl)();
  const char* label;
  const char* prefix;
  size_t record_size;
  std::vector<const char*> fields;  // in column order, bare names
  // Each key is given as its name, its columns in order, and whether it is unique.
  std::vector<KeyShape> keys;
};

TEST(InterestDeclarations, ColumnsAndKeysAsTheModuleUsesThem) {
  const DeclShape shapes[] = {
      {vkam_decl, "VKAM", "VKAM", sizeof(VkamRecord), {"VK", "OPIS"}, {{"PO_VK", {"VK"}, true}}},
      {kstope_decl, "KSTOPE", "KST", sizeof(KstopeRecord),
       {"VK", "MGD", "DATUM", "G_STOPA", "M_STOPA", "D_STOPA", "P_STOPA"},
       {{"PO_DATUMU", {"VK", "DATUM"}, true}}},
      {kamobr_decl, "KAMOBR", "KAMOBR", sizeof(KamobrRecord),
       {"BROJ", "SINTETIKA", "ANALITIKA", "DATUM", "VALUTA", "OPIS", "KONF", "GLAVNICA", "KAMATA", "KNJIZI",
        "SINPRI", "ANAPRI", "PROKNJIZEN", "VK"},
       {{"PO_BROJU", {"BROJ"}, true}, {"PO_ANALITICI", {"ANALITIKA"}, false}}},
      {kampro_decl, "KAMPRO", "KAMPRO", sizeof(KamproRecord),
       {"BROJ", "DATUM", "VALUTA", "DUGUJE", "POTRAZUJE", "RECNO"}, {{"PO_BROJU", {"BROJ"}, false}}},
      {kamsta_decl, "KAMSTA", "KAMSTA", sizeof(KamstaRecord),
       {"BROJ", "DUGPOT", "ODDANA", "DODANA", "D_STOPA", "M_STOPA", "G_STOPA", "IZNOS", "KAMATA", "RECNO"},
       {{"PO_BROJU", {"BROJ"}, false}}},
  };
  // The owner is set to the same string that expect_shape receives, and is cleared at the end so
  // later tests start without one.
  ASSERT_TRUE(set_owner("srv,ABC_2024,user,secret"));
  for (const DeclShape& s : shapes) {
    SCOPED_TRACE(s.label);
    expect_shape(s.decl(), {s.label, s.prefix, s.record_size, s.fields, s.keys}, "srv,ABC_2024,user,secret");
  }
  size_t n = 0;
  const TableEntry* ledger = interest_ledger_tables(&n);
  ASSERT_EQ(n, 5u);
  for (size_t i = 0; i < n; ++i) {
    // Each ledger declaration must be valid and name the MSSQL driver; on failure its own error
    // text is shown.
    EXPECT_TRUE(ledger[i].decl().ok()) << ledger[i].decl().error();
    EXPECT_EQ(ledger[i].decl().driver_name(), "MSSQL");
  }
  const TableEntry* all = interest_tables(&n);
  ASSERT_EQ(n, 5u);
  // The third entry refers to kamobr_decl's own declaration object and to the KAMOBR file,
  // compared by address.
  EXPECT_EQ(&all[2].decl(), &kamobr_decl());
  EXPECT_EQ(all[2].file, &KAMOBR);
  set_owner("");
}

// Runs each test on one back end. Every interest table is removed, created again and opened in
// mode 0x42 before each test, and closed afterwards.
class InterestTables : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    // unavailable returns the reason as text, and an empty text when the back end can be used.
    if (const std::string why = unavailable(GetParam()); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(set_owner(owner_for(GetParam())));
    size_t n = 0;
    const TableEntry* all = interest_tables(&n);
    for (size_t i = 0; i < n; ++i) {
      vel::files::File& t = *all[i].file;
      t.remove();  // a table left by an earlier test (none is fine)
      // Creation and opening stop the test at the first failing table, naming it along with the
      // driver's message.
      ASSERT_EQ(t.create(), 0) << t.decl().label() << ": " << Vel$FILEERRORMSG();
      ASSERT_EQ(t.open(0x42), 0) << t.decl().label() << ": " << Vel$FILEERRORMSG();
    }
  }
  void TearDown() override {
    size_t n = 0;
    const TableEntry* all = interest_tables(&n);
    // The tables are only closed here; they stay on the server until the next SetUp removes them.
    for (size_t i = 0; i < n; ++i) all[i].file->close();
    set_owner("");
  }
};

// One row is written to each table through the runtime and then read back with plain SQL by bare
// column names. Each row comes back as its columns joined by '|'.
TEST_P(InterestTables, RowsReachTheServerUnderTheBareColumnNames) {
  // Zeroing first means unset fields and text padding are NUL rather than left over from an
  // earlier record.
  std::memset(VKAM.record(), 0, sizeof(VkamRecord));
  VKAM->vk = 3;
  std::strcpy(VKAM->opis, "Zakonska zatezna kamata \x9a\xe8");  // šč
  ASSERT_EQ(VKAM.add(), 0) << Vel$FILEERRORMSG();

  std::memset(KSTOPE.record(), 0, sizeof(KstopeRecord));
  KSTOPE->vk = 3;
  std::strcpy(KSTOPE->mgd, "Godi\x9anji");
  KSTOPE->datum = 81000;
  // These rates are exact binary fractions, so each prints on the server without rounding digits
  // and the text comparison below holds.
  KSTOPE->g_stopa = 10.5;
  KSTOPE->m_stopa = 0.25;
  KSTOPE->d_stopa = 0.125;
  KSTOPE->p_stopa = 0.5;
  ASSERT_EQ(KSTOPE.add(), 0) << Vel$FILEERRORMSG();

  std::memset(KAMOBR.record(), 0, sizeof(KamobrRecord));
  KAMOBR->broj = 12;
  std::strcpy(KAMOBR->sintetika, "204");
  std::strcpy(KAMOBR->analitika, "00042");
  KAMOBR->datum = 81030;
  KAMOBR->valuta = 81031;
  std::strcpy(KAMOBR->opis, "RN. 100001001");
  KAMOBR->konf = 1;
  KAMOBR->glavnica = 1000.5;
  KAMOBR->kamata = 12.25;
  KAMOBR->knjizi = 1;
  std::strcpy(KAMOBR->sinpri, "670");
  std::strcpy(KAMOBR->anapri, "00001");
  KAMOBR->proknjizen = 0;
  KAMOBR->vk = 3;
  ASSERT_EQ(KAMOBR.add(), 0) << Vel$FILEERRORMSG();

  for (int i = 0; i < 2; ++i) {  // two items of one calculation: BROJ repeats
    std::memset(KAMPRO.record(), 0, sizeof(KamproRecord));
    KAMPRO->broj = 12;
    KAMPRO->datum = 81000 + i;
    // The second item's VALUTA is 0, and it reads back as "0".
    KAMPRO->valuta = i == 0 ? 81010 : 0;
    KAMPRO->duguje = i == 0 ? 1000.5 : 2.5;  // no zero: SQLite writes a REAL 0 as "0.0"
    KAMPRO->potrazuje = i == 0 ? 1.5 : 200.25;
    // RECNO takes both a long text and a single character.
    std::strcpy(KAMPRO->recno, i == 0 ? "6F9619FF-8B86-D011-B42D-00C04FC964FF" : "x");
    ASSERT_EQ(KAMPRO.add(), 0) << Vel$FILEERRORMSG();

    std::memset(KAMSTA.record(), 0, sizeof(KamstaRecord));
    KAMSTA->broj = 12;
    // DUGPOT holds one character: 'D' for the first item and 'P' for the second.
    KAMSTA->dugpot[0] = i == 0 ? 'D' : 'P';
    KAMSTA->oddana = 81010 + i;
    KAMSTA->dodana = 81030;
    KAMSTA->d_stopa = 0.125;
    KAMSTA->m_stopa = 0.25;
    KAMSTA->g_stopa = 10.5;
    KAMSTA->iznos = 1000.5;
    KAMSTA->kamata = 3.75;
    // The distinct RECNO values give the ORDER BY below a fixed row order.
    std::strcpy(KAMSTA->recno, i == 0 ? "000120001" : "000120002");
    ASSERT_EQ(KAMSTA.add(), 0) << Vel$FILEERRORMSG();
  }

  RawDb db(GetParam());
  // The query expects these letters in UTF-8, so the record's single-byte text was converted on
  // its way to the server.
  EXPECT_EQ(db.rows("SELECT VK, OPIS FROM VKAM"), std::vector<std::string>{"3|Zakonska zatezna kamata šč"});
  EXPECT_EQ(db.rows("SELECT VK, MGD, DATUM, G_STOPA, M_STOPA, D_STOPA, P_STOPA FROM KSTOPE"),
            std::vector<std::string>{"3|Godišnji|81000|10.5|0.25|0.125|0.5"});
  EXPECT_EQ(db.rows("SELECT BROJ, SINTETIKA, ANALITIKA, DATUM, VALUTA, OPIS, KONF, GLAVNICA, KAMATA, KNJIZI, "
                    "SINPRI, ANAPRI, PROKNJIZEN, VK FROM KAMOBR"),
            std::vector<std::string>{"12|204|00042|81030|81031|RN. 100001001|1|1000.5|12.25|1|670|00001|0|3"});
  // ORDER BY DATUM puts the first item first, since its DATUM is 81000 against 81001.
  EXPECT_EQ(db.rows("SELECT BROJ, DATUM, VALUTA, DUGUJE, POTRAZUJE, RECNO FROM KAMPRO ORDER BY DATUM"),
            (std::vector<std::string>{"12|81000|81010|1000.5|1.5|6F9619FF-8B86-D011-B42D-00C04FC964FF",
                                      "12|81001|0|2.5|200.25|x"}));
  EXPECT_EQ(db.rows("SELECT BROJ, DUGPOT, ODDANA, DODANA, D_STOPA, M_STOPA, G_STOPA, IZNOS, KAMATA, RECNO "
                    "FROM KAMSTA ORDER BY RECNO"),
            (std::vector<std::string>{"12|D|81010|81030|0.125|0.25|10.5|1000.5|3.75|000120001",
                                      "12|P|81011|81030|0.125|0.25|10.5|1000.5|3.75|000120002"}));
}

// For each table, two zeroed records share the value 7 in the first key's first column. The second
// add must fail with 40 where that key is unique and succeed where it is not.
TEST_P(InterestTables, UniqueKeysRefuseASecondRowAndItemKeysDoNot) {
  struct Case {
    vel::files::File* file;
    size_t size;
    bool unique;
  } cases[] = {
      {&VKAM, sizeof(VkamRecord), true},     {&KSTOPE, sizeof(KstopeRecord), true},
      {&KAMOBR, sizeof(KamobrRecord), true}, {&KAMPRO, sizeof(KamproRecord), false},
      {&KAMSTA, sizeof(KamstaRecord), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file->decl().label());
    std::memset(c.file->record(), 0, c.size);
    c.file->record()[0] = 7;  // VK or the low byte of BROJ: the first key's first column
    ASSERT_EQ(c.file->add(), 0) << Vel$FILEERRORMSG();
    std::memset(c.file->record(), 0, c.size);
    c.file->record()[0] = 7;
    EXPECT_EQ(c.file->add(), c.unique ? 40 : 0) << Vel$FILEERRORMSG();
    // records() counts the rows now stored: one when the second add was refused, two otherwise.
    EXPECT_EQ(c.file->records(), c.unique ? 1 : 2);
  }
}

// Kind 1 rates are added out of date order, and one kind 2 rate follows them. The walk must return
// kind 1's dates sorted and stop at the first row of another kind.
TEST_P(InterestTables, RatesOfAKindComeInDateOrder) {
  for (int32_t day : {81200, 81000, 81100}) {
    std::memset(KSTOPE.record(), 0, sizeof(KstopeRecord));
    KSTOPE->vk = 1;
    KSTOPE->datum = day;
    ASSERT_EQ(KSTOPE.add(), 0) << Vel$FILEERRORMSG();
  }
  std::memset(KSTOPE.record(), 0, sizeof(KstopeRecord));
  KSTOPE->vk = 2;
  KSTOPE->datum = 80000;
  ASSERT_EQ(KSTOPE.add(), 0);
  std::memset(KSTOPE.record(), 0, sizeof(KstopeRecord));
  KSTOPE->vk = 1;
  // The zeroed record leaves DATUM at 0, so the key position lies before every kind 1 row.
  ASSERT_EQ(KSTOPE.set_key_value(KSTOPE.key("PO_DATUMU")), 0);
  std::vector<int32_t> got;
  while (KSTOPE.next() == 0 && KSTOPE->vk == 1) got.push_back(KSTOPE->datum);
  EXPECT_EQ(got, (std::vector<int32_t>{81000, 81100, 81200}));
}

// The ledger's third, fourth and fifth tables take their server names from OSTAVKE_DAT, STANJA_DAT
// and AINC_DAT, which are set before the tables are made. The first two keep their labels.
TEST_P(InterestTables, WorkTablesTakeTheNamesTheProcedureSets) {
  ASSERT_TRUE(set_global(OSTAVKE_DAT, "zzz_tmp_oban_81000_1234567_001"));
  ASSERT_TRUE(set_global(STANJA_DAT, "zzz_tmp_sban_81000_1234567_001"));
  // AINC_DAT is zeroed first so every byte after the name is NUL.
  std::memset(AINC_DAT, 0, sizeof AINC_DAT);
  std::strcpy(AINC_DAT, "zzz_ainc");  // NUL-terminated works as well
  size_t n = 0;
  const TableEntry* all = interest_ledger_tables(&n);
  for (size_t i = 0; i < n; ++i) {
    vel::files::File& t = *all[i].file;
    SCOPED_TRACE(t.decl().label());
    t.remove();
    ASSERT_EQ(t.create(), 0) << Vel$FILEERRORMSG();
    ASSERT_EQ(t.open(0x42), 0) << Vel$FILEERRORMSG();
    // Entries 0 and 1 are named by their labels; entries 2 to 4 by the globals set above, in that
    // order.
    EXPECT_EQ(t.name(), i < 2 ? t.decl().label() : i == 2 ? "zzz_tmp_oban_81000_1234567_001"
                                                 : i == 3 ? "zzz_tmp_sban_81000_1234567_001"
                                                          : "zzz_ainc");
  }
  std::memset(OSTAVKE.record(), 0, sizeof(OstavkeRecord));
  OSTAVKE->lastuser = 1;
  std::strcpy(OSTAVKE->sintetika, "204");
  std::strcpy(OSTAVKE->analitika, "00042");
  std::strcpy(OSTAVKE->vrstaveze, "2");
  std::strcpy(OSTAVKE->veza, "100001001");
  OSTAVKE->iznos_r = 1500.5;
  std::strcpy(OSTAVKE->brracuna, "BRRAC");
  ASSERT_EQ(OSTAVKE.add(), 0) << Vel$FILEERRORMSG();
  RawDb db(GetParam());
  // Reading the row under the name set in OSTAVKE_DAT shows the table was made under that name.
  EXPECT_EQ(db.rows("SELECT LASTUSER, VEZA, IZNOS_R, BRRACUNA FROM zzz_tmp_oban_81000_1234567_001"),
            std::vector<std::string>{"1|100001001|1500.5|BRRAC"});

  // a numbering statement of the calculation form's kind (ISNULL written portably)
  // reads into AINC's buffer: the next number as text in the second column
  for (int32_t broj : {12, 40}) {
    // With calculations numbered 12 and 40, the highest number is 40, so the statement's next
    // number is 41.
    std::memset(KAMOBR.record(), 0, sizeof(KamobrRecord));
    KAMOBR->broj = broj;
    ASSERT_EQ(KAMOBR.add(), 0) << Vel$FILEERRORMSG();
  }
  // set_property with this number hands AINC the statement, and next() fetches its single row into
  // the record.
  ASSERT_EQ(AINC.set_property(0x7200, "SELECT '1',COALESCE(MAX(K.BROJ)+1,1),0,0 FROM KAMOBR AS K"), 0)
      << Vel$FILEERRORMSG();
  ASSERT_EQ(AINC.next(), 0) << Vel$FILEERRORMSG();
  EXPECT_EQ(std::string(AINC->oznaka), "1");
  // BROJ is a five-byte field padded with blanks, so 41 reads as "41" followed by three blanks.
  EXPECT_EQ(std::string(AINC->broj, sizeof AINC->broj), "41   ");
  // The work tables are closed before they are removed, and the name globals are zeroed so no
  // later test finds these names set.
  for (size_t i = 0; i < n; ++i) all[i].file->close();
  for (size_t i = 0; i < n; ++i) all[i].file->remove();
  std::memset(OSTAVKE_DAT, 0, sizeof OSTAVKE_DAT);
  std::memset(STANJA_DAT, 0, sizeof STANJA_DAT);
  std::memset(AINC_DAT, 0, sizeof AINC_DAT);
}

BRANSK_BACKEND_TESTS(InterestTables);

}  // namespace
}  // namespace bransk::test
