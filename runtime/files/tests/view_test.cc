// Views through the generic view engine: joins, filters, orders, positions, writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "runtime/core/bind.h"
#include "runtime/core/error.h"
#include "runtime/core/stack.h"
#include "runtime/files/view.h"
#include "test_tables.h"

namespace {

using testtables::Grad;
using testtables::Naz;
using testtables::Vuu;
using vel::files::Table;
using vel::files::TableDecl;
using vel::files::View;
using Rows = std::vector<std::string>;

// Which drivers serve the tables: ear tags and partners use `main`, towns `other`,
// so a view over all three spans two drivers and goes to the generic engine. Table
// names get `prefix` (a directory for file-based drivers).
struct Drivers {
  const char* main;
  const char* other;
  bool file_based;
};

void PrintTo(const Drivers& d, std::ostream* os) { *os << d.main << "+" << d.other; }

// Test programs run in parallel: file-based tables get names of their own process.
std::string prefix_for(const Drivers& d) {
  // Drivers that are not file-based need no prefix, since their tables live only in this process.
  return d.file_based ? testing::TempDir() + "views_" + std::to_string(getpid()) + "_" : "";
}

// Ear tags (VUUM) joined to partners (NAZIVI) and their towns (GRADOVI).
class Views : public testing::TestWithParam<Drivers> {
 protected:
  void SetUp() override {
    testtables::register_test_drivers();
    if (!testtables::driver_available(GetParam().main) ||
        !testtables::driver_available(GetParam().other))
      GTEST_SKIP() << GetParam().main << " or " << GetParam().other << " is not built";
    vel::reset_stack();
    // Cast to the common File type so a single list can hold all three table types.
    for (vel::files::File* f : {static_cast<vel::files::File*>(&vuu), static_cast<vel::files::File*>(&naz),
                                static_cast<vel::files::File*>(&grad)}) {
      f->remove();
      ASSERT_EQ(f->create(), 0) << vel::error_text();
      ASSERT_EQ(f->open(), 0) << vel::error_text();
    }
    // The data has a partner whose town is missing (Gama, town 9) and a tag whose partner is
    // missing (RS300), so outer and inner joins give different rows.
    partner("00001", "Alfa", 1);
    partner("00002", "beta", 2);
    partner("00003", "Gama", 9);  // a town that does not exist
    town(1, "Novi Sad");
    town(2, "Subotica");
    // Dates 700, 500, 600, 800, 500: two tags share 500, and beta has two tags (RS100 and RS500).
    tag(10, 700, "00002", "RS100");
    tag(11, 500, "00001", "RS200");
    tag(12, 600, "00009", "RS300");  // a partner that does not exist
    tag(13, 800, "00003", "RS400");
    tag(14, 500, "00002", "RS500");
  }
  void TearDown() override {
    for (vel::files::File* f : {static_cast<vel::files::File*>(&vuu), static_cast<vel::files::File*>(&naz),
                                static_cast<vel::files::File*>(&grad)}) {
      f->close();
      f->remove();
    }
    EXPECT_EQ(vel::stack_depth(), 0u);
  }
  void partner(const char* code, const char* name, int32_t town_code) {
    naz.clear();
    SET(naz->analitika, code);
    SET(naz->naziv, name);
    naz->grad = town_code;
    ASSERT_EQ(naz.add(), 0);
  }
  void town(int32_t code, const char* name) {
    grad.clear();
    grad->sifra = code;
    SET(grad->ime, name);
    ASSERT_EQ(grad.add(), 0);
  }
  void tag(int32_t broj, int32_t datum, const char* code, const char* um) {
    vuu.clear();
    vuu->broj = broj;
    vuu->datum = datum;
    SET(vuu->analitika, code);
    SET(vuu->um, um);
    ASSERT_EQ(vuu.add(), 0);
  }
  // Each row as "tag/partner/town".
  std::string row() { return S(vuu->um) + "/" + S(naz->naziv) + "/" + S(grad->ime); }
  Rows read(View& v, bool forward = true) {
    Rows out;
    EXPECT_EQ(v.set(), 0) << vel::error_text();
    while ((forward ? v.next() : v.previous()) == 0) out.push_back(row());
    EXPECT_EQ(vel::error_code(), vel::kRecordNotAvailable) << vel::error_text();
    return out;
  }
  // GRADOVI is nested under NAZIVI and is always outer; the first end closes the towns join, the
  // second the partners join.
  void join_all(View& v, bool inner_partner) {
    v.join(naz, naz.key("PO_KONTU"), {"VUU:ANALITIKA"});
    if (inner_partner) v.inner();
    v.join(grad, grad.key("PO_SIFRI"), {"NAZ:GRAD"}).end();
    v.end();
  }

  // Members initialize in declaration order: the prefix before the names, the names before the
  // declarations, and the declarations before the tables built from them.
  std::string prefix = prefix_for(GetParam());
  std::string vuu_name = prefix + "view_vuum", naz_name = prefix + "view_nazivi",
              grad_name = prefix + "view_gradovi";
  TableDecl vuu_d = testtables::vuu_decl(GetParam().main, vuu_name.c_str());
  TableDecl naz_d = testtables::naz_decl(GetParam().main, naz_name.c_str());
  TableDecl grad_d = testtables::grad_decl(GetParam().other, grad_name.c_str());
  Table<Vuu> vuu{vuu_d};
  Table<Naz> naz{naz_d};
  Table<Grad> grad{grad_d};
};

TEST_P(Views, OuterJoinsInPrimaryKeyOrder) {
  View v("V", vuu);
  join_all(v, false);
  ASSERT_EQ(v.open(), 0) << vel::error_text();
  // Every driver pair in this suite spans two drivers, so OPEN always picks the generic engine.
  EXPECT_TRUE(v.generic());
  EXPECT_EQ(read(v), (Rows{"RS100/beta/Subotica", "RS200/Alfa/Novi Sad", "RS300//",
                           "RS400/Gama/", "RS500/beta/Subotica"}));
  // Backwards starts at the last tag by primary key.
  EXPECT_EQ(read(v, false).front(), "RS500/beta/Subotica");
}

TEST_P(Views, InnerJoinDropsRowsWithoutPartner) {
  View v("V", vuu);
  join_all(v, true);
  ASSERT_EQ(v.open(), 0);
  // RS300 goes because its partner 00009 does not exist; RS400 stays with an empty town, since the
  // towns join is still outer.
  EXPECT_EQ(read(v), (Rows{"RS100/beta/Subotica", "RS200/Alfa/Novi Sad", "RS400/Gama/",
                           "RS500/beta/Subotica"}));
}

TEST_P(Views, JoinByCondition) {
  View v("V", vuu);
  // The condition can test more than the link: Gama's town 9 fails NAZ:GRAD < 5, so RS400 drops
  // out along with RS300.
  v.join(naz, "NAZ:ANALITIKA = VUU:ANALITIKA AND NAZ:GRAD < 5").inner().end();
  ASSERT_EQ(v.open(), 0) << vel::error_text();
  grad.clear();  // not in the view
  EXPECT_EQ(read(v), (Rows{"RS100/beta/", "RS200/Alfa/", "RS500/beta/"}));
}

TEST_P(Views, FilterOverJoinedFieldsAndBoundNames) {
  int32_t from = 500;
  // The filter names OdDatuma, which is bound to the local variable from as a 4-byte Long.
  vel::ScopedBinding bound("OdDatuma", vel::FieldRef{vel::Type::Long, &from, 4, 0});
  View v("V", vuu);
  join_all(v, false);
  v.filter("VUU:DATUM >= OdDatuma AND UPPER(NAZ:NAZIV1) <> 'ALFA'");
  ASSERT_EQ(v.open(), 0) << vel::error_text();
  // Every date is at least 500; only RS200, Alfa, fails the name test. RS300 has no partner, and
  // its empty name passes.
  EXPECT_EQ(read(v), (Rows{"RS100/beta/Subotica", "RS300//", "RS400/Gama/", "RS500/beta/Subotica"}));
  from = 700;  // the filter reads the variable at each row
  // With 700, only RS100 (700) and RS400 (800) are left.
  EXPECT_EQ(read(v), (Rows{"RS100/beta/Subotica", "RS400/Gama/"}));
}

TEST_P(Views, RangeOnTopOfTheFilter) {
  View v("V", vuu);
  v.filter("VUU:BROJ <> 13").range("VUU:DATUM", "500", "700");
  ASSERT_EQ(v.open(), 0) << vel::error_text();
  naz.clear();  // not in the view
  grad.clear();
  // The range keeps both bounds: RS100 at 700 and RS200 and RS500 at 500 all stay. RS400, at 800,
  // is outside it.
  EXPECT_EQ(read(v), (Rows{"RS100//", "RS200//", "RS300//", "RS500//"}));
}

TEST_P(Views, OrderByAKeyWalksTheKeyEitherWay) {
  View v("V", vuu);
  v.order("-VUU:DATUM");  // PO_DATUMU reversed
  ASSERT_EQ(v.open(), 0);
  Rows dates;
  v.set();
  while (v.next() == 0) dates.push_back(std::to_string(vuu->datum));
  // Two tags share date 500, and both are returned.
  EXPECT_EQ(dates, (Rows{"800", "700", "600", "500", "500"}));
}

TEST_P(Views, OrderThatIsNoKeyIsSorted) {
  View v("V", vuu);
  join_all(v, false);
  v.order("UPPER(NAZ:NAZIV1), -VUU:BROJ");
  ASSERT_EQ(v.open(), 0) << vel::error_text();
  // RS300 has an empty name, so it sorts first. The lowercase beta sorts between Alfa and Gama
  // because of UPPER. beta's two tags follow -VUU:BROJ: 14 (RS500) before 10 (RS100).
  EXPECT_EQ(read(v), (Rows{"RS300//", "RS200/Alfa/Novi Sad", "RS500/beta/Subotica",
                           "RS100/beta/Subotica", "RS400/Gama/"}));
  EXPECT_EQ(read(v, false).front(), "RS400/Gama/");
}

TEST_P(Views, SkipPositionResetAndReget) {
  for (const char* order : {"", "VUU:UM", "-UPPER(VUU:UM)"}) {
    SCOPED_TRACE(order);
    View v("V", vuu);
    v.order(order);
    ASSERT_EQ(v.open(), 0) << vel::error_text();
    ASSERT_EQ(v.set(), 0);
    // Skipping two rows makes the next read give the third row in that order.
    ASSERT_EQ(v.skip(2), 0);
    ASSERT_EQ(v.next(), 0);
    const std::string third = S(vuu->um);
    const std::string pos = v.position();
    ASSERT_FALSE(pos.empty()) << vel::error_text();
    ASSERT_EQ(v.next(), 0);
    ASSERT_EQ(v.reget(pos), 0);
    EXPECT_EQ(S(vuu->um), third);
    ASSERT_EQ(v.reset(pos), 0);
    ASSERT_EQ(v.next(), 0);
    EXPECT_EQ(S(vuu->um), third);
    // A malformed position is refused with kInvalidParameter and no row is read.
    EXPECT_EQ(v.reset("Xjunk"), vel::kInvalidParameter);
  }
}

TEST_P(Views, PutAndDeleteThePrimaryRow) {
  View v("V", vuu);
  join_all(v, true);
  v.order("-VUU:UM");  // the key PO_UM walked backwards
  ASSERT_EQ(v.open(), 0);
  v.set();
  ASSERT_EQ(v.next(), 0);
  EXPECT_EQ(S(vuu->um), "RS500");
  vuu->datum = 999;
  ASSERT_EQ(v.put(), 0);
  ASSERT_EQ(v.next(), 0);
  EXPECT_EQ(S(vuu->um), "RS400");
  ASSERT_EQ(v.erase(), 0);
  Rows left = read(v);
  // RS400 was erased and RS300 has no partner under the inner join, so three rows are left, in
  // descending UM order.
  EXPECT_EQ(left, (Rows{"RS500/beta/Subotica", "RS200/Alfa/Novi Sad", "RS100/beta/Subotica"}));
  vuu->broj = 14;
  SET(vuu->um, "RS500");
  // Reads the stored tag again by key to prove the PUT wrote date 999 to the table.
  ASSERT_EQ(vuu.get(1), 0);
  EXPECT_EQ(vuu->datum, 999);
}

TEST_P(Views, FilterAndOrderChangeWhileOpen) {
  View v("V", vuu);
  ASSERT_EQ(v.open(), 0);
  naz.clear();  // not in the view
  grad.clear();
  ASSERT_EQ(v.set_filter("VUU:BROJ >= 13"), 0);
  EXPECT_EQ(read(v), (Rows{"RS400//", "RS500//"}));
  ASSERT_EQ(v.set_order("-VUU:BROJ"), 0);
  EXPECT_EQ(read(v), (Rows{"RS500//", "RS400//"}));
  // A filter that does not parse is refused, and the view keeps the one it had.
  EXPECT_EQ(v.set_filter("VUU:BROJ >="), vel::kInvalidParameter);
  EXPECT_EQ(v.filter_text(), "VUU:BROJ >= 13");  // unchanged
  EXPECT_EQ(read(v), (Rows{"RS500//", "RS400//"}));
}

TEST_P(Views, BadTextsFailOpenNamingThePosition) {
  struct Case {
    const char* filter;
    const char* order;
    const char* expect;
  };
  // Positions count from 1 and point to where the bad part starts: NOSUCH begins at character 19
  // of the filter, and the term -NAZ:NOSUCH at character 11 of the order.
  const Case cases[] = {
      {"VUU:DATUM > 5 AND NOSUCH = 1", "", "filter: position 19: unknown name"},
      {"(VUU:DATUM > 5", "", "filter: position"},
      {"", "VUU:BROJ, -NAZ:NOSUCH", "order: position 11: unknown name 'NAZ:NOSUCH'"},
      {"", "VUU:BROJ,,", "order: position"},
  };
  for (const Case& c : cases) {
    View v("BRW", vuu);
    v.join(naz, naz.key("PO_KONTU"), {"VUU:ANALITIKA"}).end();
    v.filter(c.filter).order(c.order);
    EXPECT_EQ(v.open(), vel::kInvalidParameter) << c.filter << c.order;
    const std::string text(Vel$ERROR());
    EXPECT_NE(text.find(c.expect), std::string::npos) << text;
    EXPECT_NE(text.find("View BRW"), std::string::npos) << text;
    EXPECT_FALSE(v.is_open());
    // A failed OPEN leaves the view closed, so reads report kFileNotOpen.
    EXPECT_EQ(v.next(), vel::kFileNotOpen);
  }
}

TEST_P(Views, OneDriverWithAViewEntryGetsTheView) {
  View v("V", vuu);
  v.join(naz, naz.key("PO_KONTU"), {"VUU:ANALITIKA"}).inner().end();  // both MEMTEST
  ASSERT_EQ(v.open(), 0) << vel::error_text();
  // MEMTEST has a view entry (which hands the view to the generic engine in turn);
  // a driver without one leaves the view to the generic engine at once.
  Drv_ARG none{};
  // Asks the driver's entry 74 directly, with an empty argument block; any nonzero result counts
  // as having the entry.
  const bool has_entry = vuu.instance().driver()->entry(74, vuu.fcb(), &none) != 0;
  EXPECT_EQ(v.generic(), !has_entry);
  // View::of finds the View object that owns a control block.
  EXPECT_EQ(View::of(v.vcb()), &v);
  grad.clear();
  // Under the inner join, RS300 is left out.
  EXPECT_EQ(read(v), (Rows{"RS100/beta/", "RS200/Alfa/", "RS400/Gama/", "RS500/beta/"}));
}

TEST_P(Views, DeclarationAndStateErrors) {
  View bad_link("V", vuu);
  bad_link.join(naz, naz.key("PO_KONTU"), {"NAZ:ANALITIKA"}).end();  // not a parent field
  EXPECT_EQ(bad_link.open(), vel::kInvalidParameter);
  EXPECT_NE(std::string(Vel$ERROR()).find("is no field of the parent"), std::string::npos);

  // A join left without end makes the declaration incomplete, so OPEN refuses it.
  View unclosed("V", vuu);
  unclosed.join(naz, naz.key("PO_KONTU"), {"VUU:ANALITIKA"});
  EXPECT_EQ(unclosed.open(), vel::kInvalidParameter);

  naz.close();
  View closed("V", vuu);
  closed.join(naz, naz.key("PO_KONTU"), {"VUU:ANALITIKA"}).end();
  EXPECT_EQ(closed.open(), vel::kFileNotOpen);
  // The error names the table that is not open.
  EXPECT_NE(std::string(Vel$ERROR()).find("NAZIVI is not open"), std::string::npos) << Vel$ERROR();
  ASSERT_EQ(naz.open(), 0);
  // A failed OPEN does not spoil the declaration: the same view opens once the table is open
  // again.
  ASSERT_EQ(closed.open(), 0);
  EXPECT_EQ(closed.open(), vel::kFileAlreadyOpen);
  EXPECT_EQ(closed.close(), 0);
  // position on a closed view returns an empty string and sets kFileNotOpen.
  EXPECT_EQ(closed.position(), "");
  EXPECT_EQ(vel::error_code(), vel::kFileNotOpen);
}

// Every pair puts the towns on a different driver from the tags and partners, so every full view
// spans two drivers.
INSTANTIATE_TEST_SUITE_P(
    Engines, Views,
    testing::Values(Drivers{"MEMTEST", "MEMVAL", false}, Drivers{"MEMVAL", "MEMTEST", false},
                    Drivers{"Velmora", "MEMTEST", true}),
    [](const testing::TestParamInfo<Drivers>& param_info) {
      return std::string(param_info.param.main) + "_" + param_info.param.other;
    });

}  // namespace
