// The delivered-quantities register: the fill statement of the dialect table run on
// each back end into the session work table VUREK, over a small fixture of items,
// against totals worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "bransk/dialect.h"
#include "bransk/globals.h"
#include "bransk/tables.h"
#include "bransk/tests/backend.h"
#include "bransk/tests/rows.h"
#include "runtime/core/date.h"

namespace bransk::test {
namespace {

using Rows = std::vector<std::string>;

const int32_t kDay = vel::make_date(1, 1, 2024);

class RegisterFill : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    partner("00001", "Ana Đukić");
    partner("00002", "Farma Šumadija");
    article("001", "A1", "1");
    article("001", "A2", "2");
    article("001", "A3", "3");
    article("001", "A9", "4");  // a category of none of the three columns
    article("002", "A1", "2");  // the same code is another article in warehouse 002
    article("003", "B1", "1");
    struct Item {
      int days;
      const char* customer;
      const char* warehouse;
      const char* art;
      const char* kg;
      int32_t note;
    } items[] = {
        {1, "00001", "001", "A1", "0.10", 10},       {1, "00001", "001", "A1", "0.20", 10},
        {1, "00001", "001", "A2", "5.50", 10},       {1, "00001", "001", "A3", "1234567.89", 10},
        {2, "00002", "001", "A9", "7.00", 11},       // only other categories: a row of zeros
        {2, "00002", "001", "A2", "1.25", 12},       {2, "00002", "001", "A2", "2.75", 12},
        {3, "00004", "001", "A1", "3.00", 13},       // no such customer: left out
        {3, "00001", "001", "AX", "3.00", 14},       // no such article: left out
        {3, "00001", "002", "A1", "8.00", 15},       // another warehouse
        {0, "00001", "001", "A1", "9.00", 9},        // before the period
        {4, "00001", "001", "A1", "9.00", 16},       // after it
        {3, "00002", "001", "A1", "1.00", 17},       {3, "00002", "001", "A1", "-0.50", 17},
        // Sums up to the column's 15 digits stay exact to the cent on every back end.
        {5, "00001", "003", "B1", "4999999999999.99", 20}, {5, "00001", "003", "B1", "4999999999999.99", 20},
        {5, "00001", "003", "B1", "0.01", 20},
    };
    for (const Item& i : items) {
      OTPSTAV.clear();
      OTPSTAV->datum = kDay + i.days;
      put(OTPSTAV->analitika, i.customer);
      put(OTPSTAV->siframag, i.warehouse);
      put(OTPSTAV->artikal, i.art);
      put_decimal(OTPSTAV->kolicina, i.kg);
      OTPSTAV->broj = i.note;
      ASSERT_EQ(OTPSTAV.add(), 0) << Vel$FILEERRORMSG();
    }
  }

  void partner(const char* code, const char* name) {
    NAZIVI.clear();
    put(NAZIVI->analitika, code);
    put(NAZIVI->naziv1, name);
    ASSERT_EQ(NAZIVI.add(), 0) << Vel$FILEERRORMSG();
  }
  void article(const char* warehouse, const char* code, const char* category) {
    ARTIKLI.clear();
    put(ARTIKLI->siframag, warehouse);
    put(ARTIKLI->artikal, code);
    put(ARTIKLI->shkat, category);
    ASSERT_EQ(ARTIKLI.add(), 0) << Vel$FILEERRORMSG();
  }

  // Makes the work table, fills it for the period and warehouse, and gives its rows
  // in key order ("days/code/name/K1/K2/K3/note"); the table is removed again.
  Rows run(int from, int to, std::string_view warehouse) {
    EXPECT_TRUE(set_global(VUREK_DAT, "#zzz_tmp_vurek"));
    if (VUREK.create() != 0) return {"create: " + std::string(Vel$FILEERRORMSG())};
    Rows out;
    if (VUREK.open(0x22) != 0) {
      out = {"open: " + std::string(Vel$FILEERRORMSG())};
    } else {
      EXPECT_EQ(dialect_of(VUREK), dialect_for(backend()));
      const SqlText sql = vurek_fill(dialect_for(backend()), "#zzz_tmp_vurek", kDay + from, kDay + to, warehouse);
      EXPECT_TRUE(sql.ok) << sql.error;
      if (const int rc = VUREK.set_property(vel::drv::kPropSql, sql.text))
        out = {"fill " + std::to_string(rc) + ": " + Vel$FILEERRORMSG()};
      else
        out = read_in_key_order();
      VUREK.close();
    }
    EXPECT_EQ(VUREK.remove(), 0) << Vel$FILEERRORMSG();
    return out;
  }

  Rows read_in_key_order() {
    std::vector<int32_t> dates;
    Rows out = walk<VurekRecord>(VUREK, "PO_DATUMU", [&](const VurekRecord& r) {
      dates.push_back(r.datum);
      return std::to_string(r.datum - kDay) + "/" + text(r.sifra) + "/" + text(r.naziv) + "/" + decimal(r.k1) +
             "/" + decimal(r.k2) + "/" + decimal(r.k3) + "/" + std::to_string(r.broj);
    });
    EXPECT_TRUE(std::is_sorted(dates.begin(), dates.end()));
    std::sort(out.begin(), out.end());  // rows of one date come in no set order
    return out;
  }
};

TEST_P(RegisterFill, TotalsPerNoteAndCategory) {
  struct Case {
    int from, to;
    std::string warehouse;
    Rows expected;
  } cases[] = {
      {1, 3, "001",
       {"1/00001/Ana Đukić/0.30/5.50/1234567.89/10", "2/00002/Farma Šumadija/0.00/0.00/0.00/11",
        "2/00002/Farma Šumadija/0.00/4.00/0.00/12", "3/00002/Farma Šumadija/0.50/0.00/0.00/17"}},
      // One day: BETWEEN takes both ends.
      {2, 2, "001", {"2/00002/Farma Šumadija/0.00/0.00/0.00/11", "2/00002/Farma Šumadija/0.00/4.00/0.00/12"}},
      {3, 3, "001", {"3/00002/Farma Šumadija/0.50/0.00/0.00/17"}},
      {0, 0, "001", {"0/00001/Ana Đukić/9.00/0.00/0.00/9"}},
      // The article is looked up in the item's own warehouse.
      {0, 9, "002", {"3/00001/Ana Đukić/0.00/8.00/0.00/15"}},
      {5, 5, "003", {"5/00001/Ana Đukić/9999999999999.99/0.00/0.00/20"}},
      {3, 1, "001", {}},  // an empty period
      {1, 3, "", {}},     // no warehouse chosen
      // Quotes in the warehouse are data, not SQL.
      {1, 3, "0'1", {}},
      {1, 3, "001' OR '1'='1", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(run(c.from, c.to, c.warehouse), c.expected) << c.from << ".." << c.to << " '" << c.warehouse << "'";
}

// Each run makes the table anew: a second run does not add to the first.
TEST_P(RegisterFill, EachRunStartsFromAnEmptyTable) {
  const Rows first = run(1, 3, "001");
  EXPECT_EQ(first.size(), 4u);
  EXPECT_EQ(run(1, 3, "001"), first);
}

// The work table belongs to its connection's session: the server's catalog of
// ordinary tables never shows it, and it is gone after REMOVE.
TEST_P(RegisterFill, WorkTableIsPrivateToItsSession) {
  ASSERT_TRUE(set_global(VUREK_DAT, "#zzz_tmp_vurek"));
  ASSERT_EQ(VUREK.create(), 0) << Vel$FILEERRORMSG();
  ASSERT_EQ(VUREK.open(0x22), 0) << Vel$FILEERRORMSG();
  RawDb raw(backend());
  const std::string catalog = backend() == Backend::kSqlite
                                  ? "SELECT name FROM sqlite_master WHERE name LIKE '%vurek%'"
                                  : "SELECT table_name FROM information_schema.tables WHERE table_schema = "
                                    "'public' AND table_name LIKE '%vurek%'";
  EXPECT_EQ(raw.rows(catalog), Rows{});
  VUREK.close();
  ASSERT_EQ(VUREK.remove(), 0) << Vel$FILEERRORMSG();
  EXPECT_NE(VUREK.open(0x22), 0);
}

// Two registers open at once on two threads: each thread has its own VUREK instance.
// Threads share the driver's pooled connections, and a session table belongs to its
// connection: a thread either fills a work table of its own or, when the other
// thread's table of the same name stands on the shared connection, is refused at
// CREATE with the server's message. It never sees the other thread's rows.
TEST_P(RegisterFill, TwoThreadsNeverSeeEachOthersRows) {
  const Rows own[2] = {{"1/00001/Ana Đukić/0.30/5.50/1234567.89/10", "2/00002/Farma Šumadija/0.00/0.00/0.00/11",
                        "2/00002/Farma Šumadija/0.00/4.00/0.00/12", "3/00002/Farma Šumadija/0.50/0.00/0.00/17",
                        "4/00001/Ana Đukić/9.00/0.00/0.00/16"},
                       {"3/00001/Ana Đukić/0.00/8.00/0.00/15"}};
  for (int round = 0; round < 3; ++round) {
    Rows seen[2];
    auto work = [&](int i) { seen[i] = run(1, 9, i == 0 ? "001" : "002"); };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    int refused = 0;
    for (int i = 0; i < 2; ++i) {
      if (seen[i].size() == 1 && seen[i][0].rfind("create: ", 0) == 0) {
        EXPECT_NE(seen[i][0].find("exists"), std::string::npos) << seen[i][0];
        ++refused;
      } else {
        EXPECT_EQ(seen[i], own[i]) << "thread " << i;
      }
    }
    EXPECT_LT(refused, 2);
  }
}

BRANSK_BACKEND_TESTS(RegisterFill);

}  // namespace
}  // namespace bransk::test
