// The family's declarations: each builds, lies exactly on its record struct, reaches
// the SQL driver with the owner string of the moment, and has the keys the
// procedures rely on.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "bransk/globals.h"
#include "bransk/tables.h"
#include "runtime/core/error.h"

namespace bransk {
namespace {

// Nine tables are declared, and each is checked with the same owner string in CON. Each file
// object's declaration must be the very object its table entry returns. Every field name must
// start with the table's prefix and a colon.
TEST(Declarations, EveryTableBuildsForTheSqlDriverPerThread) {
  size_t n = 0;
  const TableEntry* all = tables(&n);
  ASSERT_EQ(n, 9u);
  ASSERT_TRUE(set_owner("srv,ABC_2024,ana,tajna"));
  for (size_t i = 0; i < n; ++i) {
    const vel::files::TableDecl& d = all[i].decl();
    SCOPED_TRACE(d.label());
    EXPECT_TRUE(d.ok()) << d.error();
    EXPECT_EQ(&all[i].file->decl(), &d);
    EXPECT_EQ(d.driver_name(), "MSSQL");
    EXPECT_TRUE(d.per_thread());
    ASSERT_TRUE(d.owner_source());
    EXPECT_EQ(d.owner_source()(), "srv,ABC_2024,ana,tajna");
    for (size_t f = 0; f < d.field_count(); ++f)
      EXPECT_EQ(std::string(d.field(f).name).rfind(d.prefix() + ":", 0), 0u) << d.field(f).name;
  }
  // The owner is read when a table opens, so the login's string is the one used.
  ASSERT_TRUE(set_owner("other,XYZ_2023,,"));
  EXPECT_EQ(NOTP.decl().owner_source()(), "other,XYZ_2023,,");
  // CON is emptied so later tests start with no owner.
  set_owner("");
}

TEST(Declarations, WorkTableTakesItsServerNameFromTheGlobal) {
  ASSERT_TRUE(vurek_decl().name_source());
  // The name source reads the global at each call, so after the global changes it gives the new
  // name. The global is emptied again afterwards.
  ASSERT_TRUE(set_global(VUREK_DAT, "#zzz_tmp_vurek"));
  EXPECT_EQ(vurek_decl().name_source()(), "#zzz_tmp_vurek");
  ASSERT_TRUE(set_global(VUREK_DAT, ""));
  EXPECT_FALSE(notp_decl().name_source());  // the others are named by their label
}

// Each thread has its own record buffer and open state of every table.
TEST(Declarations, EachThreadHasItsOwnInstance) {
  // The main thread's buffer holds 5. A new thread sees 0 in its own buffer and has its own
  // unopened table, so next() there gives kFileNotOpen and its 9 leaves the main thread's 5
  // untouched.
  NOTP->broj = 5;
  std::thread other([] {
    EXPECT_EQ(NOTP->broj, 0);
    NOTP->broj = 9;
    EXPECT_EQ(NOTP.next(), vel::kFileNotOpen);
  });
  other.join();
  EXPECT_EQ(NOTP->broj, 5);
  NOTP.clear();
}

TEST(Declarations, KeysAsTheProceduresUseThem) {
  struct Case {
    const vel::files::TableDecl& decl;
    const char* key;
    std::vector<std::string> components;
    bool unique;
  } cases[] = {
      {notp_decl(), "NOTP:PO_BROJU", {"NOTP:BROJ"}, true},
      {notp_decl(), "NOTP:PO_ANALITICI", {"NOTP:ANALITIKA"}, false},
      {kotprem_decl(), "KOT:PO_KNJIZI", {"KOT:KNJIGA"}, true},
      {nazivi_decl(), "NAZ:PO_KONTU", {"NAZ:ANALITIKA"}, true},
      {nazivi_decl(), "NAZ:PO_NAZIVU", {"NAZ:NAZIV1"}, false},
      {nazivi2_decl(), "NA2:PO_KONTU", {"NA2:ANALITIKA"}, true},
      {vuum_decl(), "VUU:PO_BROJU", {"VUU:BROJ"}, false},
      {vuum_decl(), "VUU:PO_DATUMU", {"VUU:DATUM"}, false},
      {vuum_decl(), "VUU:PO_UM", {"VUU:UM"}, true},
      {vurek_decl(), "VUR:PO_DATUMU", {"VUR:DATUM"}, false},
      {magacini_decl(), "MAG:PO_SIFRI", {"MAG:SIFRA"}, true},
      {otpstav_decl(), "OTS:PO_BROJU", {"OTS:SIFRAMAG", "OTS:BROJ"}, false},
      {artikli_decl(), "ART:PO_SIFRI", {"ART:SIFRAMAG", "ART:ARTIKAL"}, true},
  };
  for (const Case& c : cases) {
    // key_number counts from 1 and gives 0 or less when the key is absent, so key(k - 1) is its
    // control block. Every component must be ascending, and a key counts as unique when
    // kKeyDuplicates is not set.
    const int k = c.decl.key_number(c.key);
    ASSERT_GT(k, 0) << c.key;
    const Drv_KCB& kcb = c.decl.key(k - 1);
    EXPECT_STREQ(kcb.name, c.key);
    std::vector<std::string> components;
    for (uint16_t i = 0; i < kcb.component_count; ++i) {
      components.push_back(c.decl.field(kcb.components[i].field).name);
      EXPECT_EQ(kcb.components[i].flags & kCompDescending, 0) << c.key;
    }
    EXPECT_EQ(components, c.components) << c.key;
    EXPECT_EQ((kcb.attributes & kKeyDuplicates) == 0, c.unique) << c.key;
  }
}

// The ear-tag record is fixed at 134 bytes, column by column.
TEST(Declarations, EarTagRecordLayout) {
  // Each column starts where the one before ends: 0+4=4, 4+4=8, 8+6=14, 14+20=34, 34+60=94,
  // 94+20=114, and 114+20=134, the record length.
  const vel::files::TableDecl& d = vuum_decl();
  EXPECT_EQ(d.record_length(), 134u);
  struct Column {
    const char* name;
    vel::Type type;
    uint32_t offset, size;
  } columns[] = {
      {"VUU:BROJ", vel::Type::Long, 0, 4},         {"VUU:DATUM", vel::Type::Long, 4, 4},
      {"VUU:ANALITIKA", vel::Type::CString, 8, 6}, {"VUU:UM", vel::Type::CString, 14, 20},
      {"VUU:PREVOZNIK", vel::Type::CString, 34, 60}, {"VUU:BROJ_I", vel::Type::CString, 94, 20},
      {"VUU:HID", vel::Type::CString, 114, 20},
  };
  ASSERT_EQ(d.field_count(), std::size(columns));
  for (size_t i = 0; i < std::size(columns); ++i) {
    const Drv_FLD& f = d.field(i);
    EXPECT_STREQ(f.name, columns[i].name);
    EXPECT_EQ(f.type, static_cast<uint8_t>(columns[i].type)) << f.name;
    EXPECT_EQ(f.offset, columns[i].offset) << f.name;
    EXPECT_EQ(f.size, columns[i].size) << f.name;
  }
}

// Amounts are DECIMAL of 8 bytes with 2 places: 15 digits.
TEST(Declarations, AmountsHaveTwoPlaces) {
  // Each pair is a declaration function and a field name. field_index gives a negative value when
  // the field is absent, which is checked before the field is read.
  for (auto [decl, name] : {std::pair{&notp_decl, "NOTP:RABAT"}, {&vurek_decl, "VUR:K1"}, {&vurek_decl, "VUR:K2"},
                            {&vurek_decl, "VUR:K3"}, {&otpstav_decl, "OTS:KOLICINA"}}) {
    const vel::files::TableDecl& d = decl();
    const int i = d.field_index(name);
    ASSERT_GE(i, 0) << name;
    EXPECT_EQ(d.field(i).type, static_cast<uint8_t>(vel::Type::Decimal)) << name;
    EXPECT_EQ(d.field(i).size, 8u) << name;
    EXPECT_EQ(d.field(i).places, 2) << name;
  }
}

}  // namespace
}  // namespace bransk
